#pragma once
// CLoginDlg: the login and unlock dialog. The user signs in at start-up and
// again to unlock the client after the idle lock. LoginDlg.cpp holds the
// dialog (template 312, its modes, painting, dragging and the OK flow);
// LoginExchange.cpp its exchange with the company's services (login,
// hardware identity, login types).

#include <QComboBox>
#include <QDialog>
#include <QIcon>
#include <QLabel>
#include <QPoint>
#include <QRect>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <vector>

#include "LoginTypes.h"
#include "Resource.h"
#include "SecureEdit.h"
#include "UpdateChecker.h"
#include "platform/WinTypes.h"
#include "platform/gui/ProgressCtrl.h"
#include "platform/gui/WindowMessage.h"

class CFetchkit;

class CLoginDlg : public QDialog, public platform::gui::MessageTarget {
 public:
  // Any close, whatever asks for it, waits until the update worker has
  // reported: it holds the dialog until then.
  void done(int result) override;
  // bLogin: TRUE at start-up, FALSE to unlock; user: the last user name (code page 936).
  CLoginDlg(BOOL bLogin, const CString& user, QWidget* parent = nullptr);
  ~CLoginDlg() override;

  // Runs the dialog modally: IDOK after a successful login, IDCANCEL otherwise.
  int DoModal();

  CString GetUserName() const { return m_strUser; }
  CString GetSessionId() const { return m_strSessionId; }
  CString GetAccountId() const { return m_strAccountId; }
  CString GetUserCId() const { return m_strUserCId; }

  // True from the update worker's start until its failure report or its
  // cancel: it uses the dialog until then. GUI thread only.
  bool IsUpdateWorkerRunning() const { return m_bUpdateWorkerRunning; }

  // The update worker reports a failed update; from any thread (a worker's
  // call waits until the dialog has changed).
  void ShowUpdateFailed();

  // WM_COMMAND with IDOK or IDCANCEL, as the update worker sends IDCANCEL
  // after starting the new version.
  platform::gui::LRESULT WindowProc(unsigned message, platform::gui::WPARAM wParam,
                                    platform::gui::LPARAM lParam) override;

  // The login exchange.
  void CollectHardwareInfo();
  int AccountVerify();
  BOOL CheckUserPermission();
  BOOL UploadMachprint();
  void LoadLoginTypes();
  CString GetLoginTypeName(const CString& title);
  CString GetLoginTypeTitle(const CString& name);

  QRect m_rcDialog;  // the dialog's own rectangle before the update strip grew it
  CUpdateChecker m_updateChecker;  // without a window: only asks whether a newer version exists
  CString m_strUserCId;
  CString m_strUser;
  CString m_strPassword;
  CString m_strAccountId;
  CString m_strSessionId;
  QIcon m_hIcon;
  BOOL m_bDragging = FALSE;
  BOOL m_bLogin;
  QPoint m_ptDragStart;  // client coordinates where the drag began
  CString m_strMacHex;
  CString m_strCpuIdHex;
  CString m_strMainboardHex;
  CString m_strDiskSnHex;
  std::vector<LOGIN_TYPE_INFO*> m_vecLoginTypes;
  CSecureEdit m_editPassword;               // control 1001
  platform::gui::CProgressCtrl m_progress;  // control 1051
  QComboBox m_comboLoginType;               // control 1021
  QLabel m_staticBanner;                    // control 1056
  // Longest wait for one request of the exchange, however slowly the
  // service answers.
  long m_nRequestTimeLimitSeconds = 30;

 protected:
  // Data exchange: FALSE fills the controls from the fields, TRUE takes
  // their values into the fields.
  void DoDataExchange(BOOL bSaveAndValidate);
  BOOL OnInitDialog();
  void OnBnClickedOk();
  void OnBnClickedCancel();
  void OnOK();
  void OnCancel();
  // Statics draw on the dialog's own background.
  void OnCtlColor();

  // The update layout: buttons disabled, status text, progress strip below.
  void ShowUpdateLayout();
  // The update checker answers whether a newer version exists; the worker
  // (UpdateCheckThreadProc with this dialog) fetches and starts it.
  virtual BOOL HasNewVersion();
  virtual void StartUpdateWorker();

  // Where the exchange reads the machine and the client type; tests replace
  // them to reach every branch with known values.
  virtual int ClientType() const;
  virtual void ReadMacText(char* out128);
  virtual bool ReadAdapterAddress(BYTE address[6]);
  virtual CString ReadProcessorId();
  virtual CString ReadBoardSerial();
  virtual CString ReadDiskSerial();

  // The window's life: initialisation before the first show, painting,
  // dragging, and the keyboard's or window system's cancel.
  void setVisible(bool visible) override;
  void paintEvent(QPaintEvent* event) override;         // OnPaint
  void mousePressEvent(QMouseEvent* event) override;    // OnLButtonDown
  void mouseMoveEvent(QMouseEvent* event) override;     // OnMouseMove
  void mouseReleaseEvent(QMouseEvent* event) override;  // OnLButtonUp
  void reject() override;

 private:
  BOOL PostHardwareIdentity(const CString& url);
  // One POST of the exchange, run on a worker with an overall time limit
  // while the dialog keeps handling events with its buttons disabled.
  std::uint32_t PostWhileWaiting(CFetchkit& fetch, const CString& url, char** ppResponse);
  // Runs `request` on a worker while the dialog keeps handling events with
  // its buttons disabled; they get their former state back afterwards.
  void WhileWaiting(const std::function<void()>& request);
  // A login's version question, asked once the dialog is on screen: on yes
  // the update layout and its worker, on no the buttons.
  void AskForNewVersion();
  CString SelectedLoginTypeName();

  QTimer m_versionQuestion;  // a login's: at the first paint, at the latest a moment after the show
  bool m_bInitialized = false;
  bool m_bUpdateWorkerRunning = false;  // from its start to its failure report or its cancel
  bool m_bRequestRunning = false;  // a click meanwhile is not a second login
};
