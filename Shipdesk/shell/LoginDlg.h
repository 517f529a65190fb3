#pragma once
// CLoginDlg: the login and unlock dialog. This file holds the exchange with
// the company's services (login, hardware identity, login types); the layout
// and the dialog's own handlers live beside it.

#include <QComboBox>
#include <QDialog>
#include <vector>

#include "LoginTypes.h"
#include "platform/WinTypes.h"

class CLoginDlg : public QDialog {
 public:
  CLoginDlg(BOOL bLogin, const CString& user, QWidget* parent = nullptr);
  ~CLoginDlg() override;

  // The login exchange.
  void CollectHardwareInfo();
  int AccountVerify();
  BOOL CheckUserPermission();
  BOOL UploadMachprint();
  void LoadLoginTypes();
  CString GetLoginTypeName(const CString& title);
  CString GetLoginTypeTitle(const CString& name);

  CString m_strUserCId;
  CString m_strUser;
  CString m_strPassword;
  CString m_strAccountId;
  CString m_strSessionId;
  BOOL m_bLogin;
  CString m_strMacHex;
  CString m_strCpuIdHex;
  CString m_strMainboardHex;
  CString m_strDiskSnHex;
  std::vector<LOGIN_TYPE_INFO*> m_vecLoginTypes;
  QComboBox m_comboLoginType;  // control 1021

 protected:
  // Where the exchange reads the machine and the client type; tests replace
  // them to reach every branch with known values.
  virtual int ClientType() const;
  virtual void ReadMacText(char* out128);
  virtual bool ReadAdapterAddress(BYTE address[6]);
  virtual CString ReadProcessorId();
  virtual CString ReadBoardSerial();
  virtual CString ReadDiskSerial();

 private:
  BOOL PostHardwareIdentity(const CString& url);
  CString SelectedLoginTypeName();
};

// Control ids of the dialog.
inline constexpr int IDC_COMBO_LOGIN_TYPE = 1021;
