#pragma once
// COptionDialog: the modal dialog (template 2000, "选项") in which the user
// sets start with the system, minimise to the tray on close, the idle-lock
// minutes, print optimisation with its order-file server, and the local
// print service's address and port. It only shows and checks the values in
// its members; the main frame's options command fills them from the
// settings and, after "保存", hands them to the settings facade
// (FillOptionDialog and ApplyOptionDialog below). Texts in code page 936.

#include <QDialog>

#include "platform/WinTypes.h"

namespace platform::gui {
class CIPAddressCtrl;
}
class QComboBox;

class COptionDialog : public QDialog {
 public:
  enum { IDD = 2000 };
  static constexpr int IDC_MINI_SIZE_AT_EXIT = 1015;
  static constexpr int IDC_MINUTE_TO_OFF = 1019;
  static constexpr int IDC_AUTO_RUN = 1020;
  static constexpr int IDC_OPTIMIZE = 1021;
  static constexpr int IDC_ORDER_FILE_SERVER = 2000;
  static constexpr int IDC_SERVICE_IP = 2002;
  static constexpr int IDC_SERVICE_PORT = 2003;

  explicit COptionDialog(QWidget* parent = nullptr);

  // Runs the dialog: IDOK after "保存", IDCANCEL after "退出", Esc or the
  // close box.
  int DoModal();

  // Members to controls, and the minutes' item selected.
  BOOL OnInitDialog();
  // "保存": checks the minutes and the port and ends with IDOK, or says
  // what is wrong and stays open with the focus on that control.
  void OnSave();

  BOOL m_bMiniSizeAtExit = FALSE;
  BOOL m_bAutoRun = FALSE;
  int m_nMinuteToOff = 0;
  CString m_strOrderFileServer;
  BOOL m_bOptimize = FALSE;
  DWORD m_dwServiceIP = 0;  // first field in the most significant byte
  CString m_strServicePort;
  // The stored address is one the address control cannot show (a host
  // name): the control starts blank, and the address counts as changed
  // only when the user types into it.
  BOOL m_bServiceIPBlank = FALSE;
  BOOL m_bServiceIPChanged = FALSE;

 protected:
  // FALSE: members to controls; TRUE: controls to members. The minutes'
  // list is not exchanged.
  void DoDataExchange(BOOL bSaveAndValidate);

 private:
  QComboBox* m_comboMinutes = nullptr;
  platform::gui::CIPAddressCtrl* m_ipService = nullptr;
};

// The dotted text "a.b.c.d" of four decimal numbers of 0 to 255 as a number
// in host order; false for anything else (a host name, say).
bool DottedTextToAddress(const CString& text, DWORD& address);

// A port text's decimal value lies in 0 to 65535, read as the C library reads
// a number (leading blanks and a sign, up to the first non-digit, no digits
// giving 0) but without overflow.
bool PortTextInRange(const CString& text);

// The main frame's options command around the dialog: the members from the
// settings, and after IDOK the members into the settings and the settings
// file. An address the control could not show stays as stored unless the
// user typed one.
void FillOptionDialog(COptionDialog& dialog);
void ApplyOptionDialog(const COptionDialog& dialog);
