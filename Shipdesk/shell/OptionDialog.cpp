#include "OptionDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <cctype>
#include <cstdlib>

#include "OptionCtrl.h"
#include "platform/CodePage.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/DialogTemplate.h"
#include "platform/gui/DialogUnits.h"
#include "platform/gui/IPAddressCtrl.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/QtText.h"

using namespace platform::gui;

namespace {

constexpr int kIdStatic = -1;
// 197 x 254 dialog units, "MS Shell Dlg" 8 pt, modal frame with caption and
// system menu.
constexpr QSize kDialogUnits(197, 254);
constexpr std::array<DialogItem, 18> kItems{{
    {kIdStatic, ControlKind::GroupBox, "开机与退出", {8, 9, 179, 47}, WS_VISIBLE | BS_GROUPBOX},
    {COptionDialog::IDC_AUTO_RUN, ControlKind::CheckBox, "开机时自动启动", {16, 22, 72, 10}, WS_VISIBLE | BS_AUTOCHECKBOX},
    {COptionDialog::IDC_MINI_SIZE_AT_EXIT, ControlKind::CheckBox, "窗口关闭时最小化到托盘", {16, 38, 110, 10},
     WS_VISIBLE | BS_AUTOCHECKBOX},
    {kIdStatic, ControlKind::GroupBox, "安全设置", {7, 62, 179, 45}, WS_VISIBLE | BS_GROUPBOX},
    {kIdStatic, ControlKind::Static, "应用无操作", {18, 78, 44, 12}, WS_VISIBLE},
    {COptionDialog::IDC_MINUTE_TO_OFF, ControlKind::ComboBox, "", {63, 76, 32, 48},
     WS_VISIBLE | CBS_DROPDOWNLIST | WS_VSCROLL},
    {kIdStatic, ControlKind::Static, "分钟后自动锁定！", {100, 78, 74, 12}, WS_VISIBLE},
    {kIdStatic, ControlKind::Static, "（注：初始 0 代表不自动锁定）", {15, 94, 113, 8}, WS_VISIBLE},
    {kIdStatic, ControlKind::GroupBox, "打印优化设置", {7, 114, 179, 45}, WS_VISIBLE | BS_GROUPBOX},
    {COptionDialog::IDC_OPTIMIZE, ControlKind::CheckBox, "开启打印优化(注：务必填写正确的服务地址)",
     {16, 124, 173, 10}, WS_VISIBLE | BS_AUTOCHECKBOX},
    {COptionDialog::IDC_ORDER_FILE_SERVER, ControlKind::Edit, "", {26, 138, 154, 14}, WS_VISIBLE | ES_AUTOHSCROLL},
    {kIdStatic, ControlKind::GroupBox, "打印服务设置", {7, 162, 179, 51}, WS_VISIBLE | BS_GROUPBOX},
    {kIdStatic, ControlKind::Static, "IP地址：", {27, 178, 32, 8}, WS_VISIBLE},
    {COptionDialog::IDC_SERVICE_IP, ControlKind::IPAddress, "", {74, 175, 100, 15}, WS_VISIBLE},
    {kIdStatic, ControlKind::Static, "端口：", {27, 194, 25, 8}, WS_VISIBLE},
    {COptionDialog::IDC_SERVICE_PORT, ControlKind::Edit, "", {74, 193, 40, 14}, WS_VISIBLE | ES_NUMBER | ES_AUTOHSCROLL},
    {IDOK, ControlKind::PushButton, "保存", {82, 223, 50, 14}, WS_VISIBLE | BS_DEFPUSHBUTTON},
    {IDCANCEL, ControlKind::PushButton, "退出", {136, 223, 50, 14}, WS_VISIBLE},
}};

// The list's items, from the template's initialisation data.
constexpr std::array<const char*, 6> kMinuteItems = {"0", "1", "5", "10", "15", "30"};

constexpr long long kMaxPort = 65535;

QCheckBox* Check(const QWidget* dialog, int id) { return GetDlgItemAs<QCheckBox>(dialog, id); }
QLineEdit* Edit(const QWidget* dialog, int id) { return GetDlgItemAs<QLineEdit>(dialog, id); }

}  // namespace

COptionDialog::COptionDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QString::fromUtf8("选项"));
  const QFont font = DialogFont(8);
  const DialogBaseUnits base = GetDialogBaseUnits(font);
  setFont(font);
  setFixedSize(MapDialogSize(kDialogUnits, base));
  CreateDialogItems(this, base, kItems);
  m_comboMinutes = GetDlgItemAs<QComboBox>(this, IDC_MINUTE_TO_OFF);
  for (const char* item : kMinuteItems) m_comboMinutes->addItem(QString::fromUtf8(item));
  m_ipService = GetDlgItemAs<CIPAddressCtrl>(this, IDC_SERVICE_IP);
  connect(GetDlgItemAs<QPushButton>(this, IDOK), &QPushButton::clicked, this, [this] { OnSave(); });
  connect(GetDlgItemAs<QPushButton>(this, IDCANCEL), &QPushButton::clicked, this, [this] { reject(); });
}

int COptionDialog::DoModal() {
  OnInitDialog();
  return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void COptionDialog::DoDataExchange(BOOL bSaveAndValidate) {
  if (bSaveAndValidate) {
    m_bAutoRun = Check(this, IDC_AUTO_RUN)->isChecked();
    m_bMiniSizeAtExit = Check(this, IDC_MINI_SIZE_AT_EXIT)->isChecked();
    m_strOrderFileServer = QStringToAnsi(Edit(this, IDC_ORDER_FILE_SERVER)->text());
    m_bOptimize = Check(this, IDC_OPTIMIZE)->isChecked();
    m_ipService->GetAddress(m_dwServiceIP);
    m_bServiceIPChanged = m_ipService->GetModify();
    m_strServicePort = QStringToAnsi(Edit(this, IDC_SERVICE_PORT)->text());
    return;
  }
  Check(this, IDC_AUTO_RUN)->setChecked(m_bAutoRun);
  Check(this, IDC_MINI_SIZE_AT_EXIT)->setChecked(m_bMiniSizeAtExit);
  Edit(this, IDC_ORDER_FILE_SERVER)->setText(AnsiToQString(m_strOrderFileServer));
  Check(this, IDC_OPTIMIZE)->setChecked(m_bOptimize);
  if (m_bServiceIPBlank) {
    m_ipService->ClearAddress();
  } else {
    m_ipService->SetAddress(m_dwServiceIP);
  }
  Edit(this, IDC_SERVICE_PORT)->setText(AnsiToQString(m_strServicePort));
}

BOOL COptionDialog::OnInitDialog() {
  DoDataExchange(FALSE);
  // Only the item that is the stored count is selected; a count the list
  // does not hold leaves it without a selection (rather than picking an
  // item that merely begins with its digits, 30 for 3).
  m_comboMinutes->setCurrentIndex(m_comboMinutes->findText(QString::number(m_nMinuteToOff), Qt::MatchExactly));
  return TRUE;
}

void COptionDialog::OnSave() {
  DoDataExchange(TRUE);
  // Without a selection the stored count stays.
  const QString minutes = m_comboMinutes->currentIndex() >= 0 ? m_comboMinutes->currentText() : QString();
  if (!minutes.isEmpty()) m_nMinuteToOff = std::atoi(QStringToAnsi(minutes).c_str());
  if (m_nMinuteToOff < 0) {
    AfxMessageBox(platform::Utf8ToAnsiText("分钟数不能小于0！"), MB_OK);
    m_comboMinutes->setFocus();
    return;
  }
  if (!PortTextInRange(m_strServicePort)) {
    AfxMessageBox(platform::Utf8ToAnsiText("端口号范围只能是 0－65535"), MB_OK);
    Edit(this, IDC_SERVICE_PORT)->setFocus();
    return;
  }
  DoDataExchange(TRUE);
  accept();
}

bool DottedTextToAddress(const CString& text, DWORD& address) {
  DWORD value = 0;
  std::size_t at = 0;
  for (int field = 0; field < 4; ++field) {
    if (field > 0) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
    const std::size_t start = at;
    unsigned number = 0;
    while (at < text.size() && at - start < 3 && std::isdigit(static_cast<unsigned char>(text[at])))
      number = number * 10 + static_cast<unsigned>(text[at++] - '0');
    if (at == start || number > 255) return false;
    value = (value << 8) | number;
  }
  if (at != text.size()) return false;
  address = value;
  return true;
}

bool PortTextInRange(const CString& text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > kMaxPort) return false;  // stops before it can overflow
  }
  return !negative || value == 0;
}

void FillOptionDialog(COptionDialog& dialog) {
  COptionCtrl options;
  const COptionData& data = COptionCtrl::GetOptionData();
  dialog.m_bAutoRun = options.IsAutoRun();
  dialog.m_bMiniSizeAtExit = data.IsMiniSizeAtExit();
  dialog.m_nMinuteToOff = data.GetMinuteToOff();
  dialog.m_bOptimize = data.IsOptimize();
  dialog.m_strOrderFileServer = data.GetOrderFileServer();
  DWORD address = 0;
  dialog.m_bServiceIPBlank = !DottedTextToAddress(data.GetPDFServiceIP(), address);
  dialog.m_dwServiceIP = address;
  dialog.m_strServicePort = std::to_string(data.GetPDFServicePort());
}

void ApplyOptionDialog(const COptionDialog& dialog) {
  COptionCtrl options;
  const CString storedAddress = COptionCtrl::GetOptionData().GetPDFServiceIP();
  options.EnableAutoRun(dialog.m_bAutoRun);
  options.EnableMiniSizeAtExit(dialog.m_bMiniSizeAtExit);
  options.SetOptionInfo(static_cast<WORD>(dialog.m_nMinuteToOff), dialog.m_bOptimize, dialog.m_dwServiceIP,
                        dialog.m_strOrderFileServer.c_str(), dialog.m_strServicePort.c_str());
  // An address the control could not show is not replaced by the blank
  // control's 0.0.0.0.
  if (dialog.m_bServiceIPBlank && !dialog.m_bServiceIPChanged) options.SetPDFServiceHost(storedAddress.c_str());
  options.SaveOptionToFile();
}
