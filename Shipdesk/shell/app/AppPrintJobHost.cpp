#include "AppPrintJobHost.h"

#include "AppIds.h"
#include "FVGroupApp.h"
#include "platform/gui/GuiThread.h"
#include "platform/gui/MainWnd.h"
#include "platform/gui/WindowMessage.h"

namespace {

class CAppPrintJobHost : public CPrintJobHost {
 public:
  void ShowWaitMessage(const CString& text) override { theApp.ShowWaitMessage(text); }
  void CloseWaitDialog() override {
    if (theApp.m_dlgWait.GetSafeHwnd()) theApp.m_dlgWait.PostMessage(platform::gui::WM_CLOSE);
  }
  void SendPrintResult(const CString& orderIds, const CString& result) override {
    using namespace platform::gui;
    // The main window is looked up on the GUI thread at the moment of the
    // send, not noted when the job began: an account switch may have
    // destroyed that frame meanwhile, and the GUI thread is where frames go.
    RunOnGuiThread([&] {
      SendMessage(AfxGetMainWnd(), WM_PRINT_RESULT, reinterpret_cast<WPARAM>(orderIds.c_str()),
                  reinterpret_cast<LPARAM>(result.c_str()));
    });
  }
};

}  // namespace

CPrintJobHost& AppPrintJobHost() {
  static CAppPrintJobHost host;
  return host;
}
