#include "LoginDlg.h"

CLoginDlg::CLoginDlg(BOOL bLogin, const CString& user, QWidget* parent)
    : QDialog(parent), m_strUser(user), m_bLogin(bLogin), m_comboLoginType(this) {
  m_comboLoginType.setObjectName(QString::number(IDC_COMBO_LOGIN_TYPE));
}

CLoginDlg::~CLoginDlg() {
  for (LOGIN_TYPE_INFO* type : m_vecLoginTypes) delete type;
  m_vecLoginTypes.clear();
}
