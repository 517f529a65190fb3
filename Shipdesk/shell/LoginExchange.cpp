// The login dialog's conversation with the company's services: the login
// POST, the permission check and identity upload, the login-type list, and
// the enciphered hardware identity they carry.
#include <cstdio>
#include <cstring>
#include <memory>

#include "AdapterAddress.h"
#include "AppLogger.h"
#include "Base64.h"
#include "ComboBoxSearch.h"
#include "DiskInfo.h"
#include "Fetchkit.h"
#include "LogText.h"
#include "Logger.h"
#include "NewsHandoff.h"
#include "LoginDlg.h"
#include "Md5.h"
#include "OptionCtrl.h"
#include "Provisioning.h"
#include "ReplyMarkup.h"
#include "Rc4.h"
#include "ReplyLog.h"
#include "Replykit.h"
#include "SystemInfo.h"
#include "TextUtils.h"
#include "UrlEncode.h"
#include "WmiQuery.h"
#include "XmlTask.h"
#include "platform/CodePage.h"
#include "platform/gui/ControlId.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/OffGuiThread.h"
#include "platform/gui/QtText.h"

namespace {

constexpr std::size_t kBufferSize = 128;
// 126 hex digits and the NUL fill the output buffer.
constexpr std::size_t kMaxHexBytes = (kBufferSize - 2) / 2;

constexpr char kNoReply[] = "服务器未响应，请检查网络连接是否正常！";
constexpr char kGenericFailure[] = "服务端响应错误，请与蕨谷软件支持部门联系。";

void ShowMessage(const std::string& ansiText) { platform::gui::AfxMessageBox(ansiText, platform::gui::MB_OK); }

using platform::gui::AnsiToQString;
using platform::gui::QStringToAnsi;

// Enciphers the plain text in its 128-byte buffer (cut to 127 bytes) with the
// running keystream and returns the hex text of the enciphered bytes up to the
// first zero byte (at most 63 bytes, the 126 digits the buffer holds).
CString EncipherToHex(Rc4State& state, char* buffer) {
  buffer[kBufferSize - 1] = '\0';
  Rc4Crypt(state, buffer, std::strlen(buffer));
  char hex[kBufferSize] = {};
  for (std::size_t i = 0; i < kMaxHexBytes && buffer[i] != '\0'; ++i) {
    std::snprintf(hex + 2 * i, 3, "%02x", static_cast<unsigned char>(buffer[i]));
  }
  return hex;
}

CString EncipherToHex(Rc4State& state, const CString& plain) {
  char buffer[kBufferSize] = {};
  std::strncpy(buffer, plain.c_str(), kBufferSize - 1);
  return EncipherToHex(state, buffer);
}

// The password digest: 32 hex digits, or the raw digest in Base64, form-encoded.
std::string PasswordDigest(const CString& password, bool encoded) {
  CMd5 md5(password.data(), static_cast<UINT>(password.size()));
  if (!encoded) return md5.ToString();
  char base64[65] = {};
  int length = 0;
  CBase64().EncodeDigest(base64, md5.Digest(), &length);
  return UrlEncodeUtf8(base64);
}

}  // namespace

CString MarkupOnly(CString text) {
  if (const std::size_t open = text.find('<'); open != CString::npos) text.erase(0, open);
  const std::size_t close = text.rfind('>');
  return close == CString::npos ? CString() : text.substr(0, close + 1);
}

int CLoginDlg::ClientType() const { return COptionCtrl::GetOptionData().GetClientType(); }
void CLoginDlg::ReadMacText(char* out128) { GetMacAddressText(out128); }
bool CLoginDlg::ReadAdapterAddress(BYTE address[6]) { return ReadFirstAdapterAddress(address); }
CString CLoginDlg::ReadProcessorId() { return GetWmiProperty("Win32_Processor", "ProcessorID"); }
CString CLoginDlg::ReadBoardSerial() { return GetWmiProperty("Win32_BaseBoard", "SerialNumber"); }
CString CLoginDlg::ReadDiskSerial() { return CDiskInfo().m_serial; }

void CLoginDlg::CollectHardwareInfo() {
  const std::string key = CProvisioning::Get().Value("Rc4Key", "");
  if (key.empty()) {
    // Without the key the identity would travel in clear: send none.
    LogErrorText("CollectHardwareInfo: no Rc4Key in the provisioning file");
    return;
  }
  Rc4State state{};
  state.enabled = 1;
  Rc4Init(state, key.data(), key.size());

  // One keystream runs on through the four values, in this order.
  char macText[kBufferSize] = {};
  ReadMacText(macText);
  m_strMacHex = EncipherToHex(state, macText);
  m_strCpuIdHex = EncipherToHex(state, ReadProcessorId());
  m_strMainboardHex = EncipherToHex(state, ReadBoardSerial());
  m_strDiskSnHex = EncipherToHex(state, ReadDiskSerial());
}

void CLoginDlg::WhileWaiting(const std::function<void()>& request) {
  using platform::gui::GetDlgItem;
  QWidget* buttons[] = {GetDlgItem(this, platform::gui::IDOK), GetDlgItem(this, platform::gui::IDCANCEL)};
  bool wasEnabled[std::size(buttons)] = {};
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    wasEnabled[i] = buttons[i]->isEnabled();
    buttons[i]->setEnabled(false);
  }
  m_bRequestRunning = true;
  platform::gui::RunOffGuiThread(request);
  m_bRequestRunning = false;
  for (std::size_t i = 0; i < std::size(buttons); ++i) buttons[i]->setEnabled(wasEnabled[i]);
}

std::uint32_t CLoginDlg::PostWhileWaiting(CFetchkit& fetch, const CString& url, char** ppResponse) {
  fetch.SetTimeLimit(std::chrono::seconds(m_nRequestTimeLimitSeconds));
  std::uint32_t length = 0;
  WhileWaiting([&] { length = fetch.DoPost(url.c_str(), ppResponse, nullptr, false, false); });
  return length;
}

CString CLoginDlg::SelectedLoginTypeName() {
  const CString title = m_comboLoginType.count() > 0 ? QStringToAnsi(m_comboLoginType.currentText()) : CString();
  return GetLoginTypeName(title);
}

int CLoginDlg::AccountVerify() {
  CFetchkit fetch;
  const int clientType = ClientType();

  char mac[13] = "";
  BYTE address[6];
  if (ReadAdapterAddress(address)) {
    std::snprintf(mac, sizeof mac, "%.2x%.2x%.2x%.2x%.2x%.2x", address[0], address[1], address[2], address[3],
                  address[4], address[5]);
  }

  CString loginTypeName;
  if (clientType == 1 || clientType == 3) {
    loginTypeName = SelectedLoginTypeName();
    fetch.AddParam("logintype", loginTypeName.c_str());
  }
  fetch.AddParam("user", m_strUser.c_str());
  const bool encoded = clientType == 2 || clientType == 3 || loginTypeName == "wd";
  fetch.AddParam("pass", PasswordDigest(m_strPassword, encoded).c_str());
  fetch.AddParam("act", "login");
  fetch.AddParam("type", "xml");
  fetch.AddParam("mac", mac);
  char os[kBufferSize] = "";
  GetOSDisplayString(os);
  fetch.AddParam("os", os);
  char browser[kBufferSize] = "Internet Explorer ";
  GetIEVersion(browser);
  fetch.AddParam("browser", browser);

  char* response = nullptr;
  const CString url = COptionCtrl::GetOptionData().GetAccountLoginUrl();
  if (PostWhileWaiting(fetch, url, &response) == 0 || !response) {
    CFetchkit::ReleaseResponse(&response);
    ShowMessage(platform::Utf8ToAnsiText(kNoReply));
    return 0;
  }

  CString reply = response;
  Utf8ToAnsi(reply);
  const std::string text = CStringToStdString(MarkupOnly(reply));
  // The server's text is data, never a format.
  if (g_pAppLogger) g_pAppLogger->Log("AccounVerifying return:%s", ReplyForLog(text).c_str());

  CXmlTask task(text, 0);
  CFetchkit::ReleaseResponse(&response);

  int result = 0;
  if (task.GetResult() == "true") {
    // Its server messages reach the message component on the GUI thread.
    KeepReplyForNews(text);
    m_strSessionId = task.GetSessionId();
    // From here the id is masked in every log line, whatever its form.
    RememberSessionId(m_strSessionId);
    m_strAccountId = task.GetValue("customerId");
    result = 1;
  } else {
    const std::string remark = task.GetRemark();
    ShowMessage(!remark.empty() ? remark : platform::Utf8ToAnsiText(kGenericFailure));
  }

  if (clientType == 1 || clientType == 3) {
    // The chosen type is kept even when the login failed.
    COptionCtrl optionCtrl;
    optionCtrl.SetLoginTypeName(SelectedLoginTypeName().c_str());
  }
  return result;
}

BOOL CLoginDlg::CheckUserPermission() {
  return PostHardwareIdentity(COptionCtrl::GetOptionData().GetUserPermissionUrl());
}

BOOL CLoginDlg::UploadMachprint() {
  return PostHardwareIdentity(COptionCtrl::GetOptionData().GetMachprintUpdateUrl());
}

BOOL CLoginDlg::PostHardwareIdentity(const CString& url) {
  CFetchkit fetch;
  fetch.AddParam("type", "xml");
  fetch.AddParam("userId", m_strUser.c_str());
  fetch.AddParam("mac", m_strMacHex.c_str());
  fetch.AddParam("cpuId", m_strCpuIdHex.c_str());
  fetch.AddParam("mainboardId", m_strMainboardHex.c_str());
  fetch.AddParam("diskSn", m_strDiskSnHex.c_str());

  char* response = nullptr;
  if (PostWhileWaiting(fetch, url, &response) == 0) {
    CFetchkit::ReleaseResponse(&response);
    return FALSE;
  }
  CString reply = response ? response : "";
  Utf8ToAnsi(reply);
  auto record = std::make_unique<XML_RESPONSE>();  // zero-filled
  const BOOL granted = RK_ParseXml(reply.c_str(), record.get()) && record->success != 0;
  CFetchkit::ReleaseResponse(&response);
  return granted;
}

void CLoginDlg::LoadLoginTypes() {
  const std::string clientKey = CProvisioning::Get().Value("ClientKey", "");
  if (clientKey.empty()) {
    LogErrorText("LoadLoginTypes: no ClientKey in the provisioning file");
    return;
  }
  CFetchkit fetch;
  CMd5 keyDigest(clientKey.data(), static_cast<UINT>(clientKey.size()));
  fetch.AddParam("key", keyDigest.ToString().c_str());

  char* response = nullptr;
  const CString url = COptionCtrl::GetOptionData().GetLoginTypeUrl();
  if (PostWhileWaiting(fetch, url, &response) == 0 || !response) {
    CFetchkit::ReleaseResponse(&response);
    return;
  }
  CString reply = response;
  CFetchkit::ReleaseResponse(&response);
  Utf8ToAnsi(reply);

  ParseLoginTypeXml(reply.c_str(), m_vecLoginTypes);
  for (std::size_t i = 0; i < m_vecLoginTypes.size(); ++i) {
    m_comboLoginType.insertItem(static_cast<int>(i), AnsiToQString(m_vecLoginTypes[i]->title));
  }

  const CString title = GetLoginTypeTitle(COptionCtrl::GetOptionData().GetLoginTypeName());
  if (!title.empty()) {
    SelectStringFrom(m_comboLoginType, 0, title);
  } else {
    m_comboLoginType.setCurrentIndex(0);
  }
}

CString CLoginDlg::GetLoginTypeName(const CString& title) {
  if (title.empty()) return {};
  for (const LOGIN_TYPE_INFO* type : m_vecLoginTypes) {
    if (title == type->title) return type->name;
  }
  return {};
}

CString CLoginDlg::GetLoginTypeTitle(const CString& name) {
  if (name.empty()) return {};
  for (const LOGIN_TYPE_INFO* type : m_vecLoginTypes) {
    if (name == type->name) return type->title;
  }
  return {};
}
