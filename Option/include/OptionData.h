#pragma once
// The one record that holds every setting of the client in memory. It lives in
// the Option library and is reached through COptionCtrl::GetOptionData; anyone
// may read it, only COptionCtrl changes it. The getters are inline, so the
// program and the library read one layout built from this header.

#include "OptionExport.h"
#include "platform/WinTypes.h"

struct SERVER_URL_INFO {
  CString MachprintUpdateUrl;
  CString UserPermissionUrl;
  CString ExtraUrl;
  CString FirstLabel;
  CString FirstLink;
  CString QueryLink;
  CString UpdateClientName;
  CString UpdateClientUrl;
  CString AccountLoginUrl;
  CString UserOsUpdatetUrl;
  CString MenuUrl;
  CString MailLabelPdfUrl;
  CString MailImportUrl;
  CString FvHomeUrl;
  CString SessionMsgUrl;
  CString LoginTypeUrl;
};

struct USER_PATH_INFO {
  CString SessionId;
  CString AccountId;
  CString CId;
  CString UserName;
  CString UserDepartment;
  CString DownloadPath;
  CString UpdatePath;
  CString TempPath;
  CString AppFullPath;
  CString AppPath;
  CString AppName;
  CString Printer;
  CString GhostScriptPath;
  CString LocalVersion;
  CString LoginTypeName;
  int ClientType = 0;
};

struct OPTION_INFO {
  BOOL FirstRun = TRUE;
  BOOL MiniSizeAtExit = FALSE;
  BOOL LargeIcons = FALSE;
  WORD MinuteToOff = 0;
  BOOL Optimize = FALSE;
  CString OrderFileServer;
  WORD PDFServicePort = 9090;
  CString PDFServiceIP = "127.0.0.1";
};

class COptionCtrl;
struct COptionDataTestAccess;

class OPTION_EXPORT COptionData {
 public:
  COptionData();
  COptionData(const COptionData& other);
  COptionData& operator=(const COptionData& other);

  // Service addresses.
  CString GetMachprintUpdateUrl() const { return m_server.MachprintUpdateUrl; }
  CString GetUserPermissionUrl() const { return m_server.UserPermissionUrl; }
  CString GetFirstLabel() const { return m_server.FirstLabel; }
  CString GetFirstLink() const { return m_server.FirstLink; }
  CString GetQueryLink() const { return m_server.QueryLink; }
  CString GetUpdateClientName() const { return m_server.UpdateClientName; }
  CString GetUpdateClientUrl() const { return m_server.UpdateClientUrl; }
  CString GetAccountLoginUrl() const { return m_server.AccountLoginUrl; }
  CString GetUserOsUpdatetUrl() const { return m_server.UserOsUpdatetUrl; }
  CString GetMenuUrl() const { return m_server.MenuUrl; }
  CString GetMailLabelPdfUrl() const { return m_server.MailLabelPdfUrl; }
  CString GetMailImportUrl() const { return m_server.MailImportUrl; }
  CString GetFvHomeUrl() const { return m_server.FvHomeUrl; }
  CString GetSessionMsgUrl() const { return m_server.SessionMsgUrl; }
  CString GetLoginTypeUrl() const { return m_server.LoginTypeUrl; }

  // User, session, folders and version. The Windows headers rename the
  // getters of UserName and TempPath with an "A" suffix; the names stay so.
  CString GetSessionId() const { return m_user.SessionId; }
  CString GetAccountId() const { return m_user.AccountId; }
  CString GetCId() const { return m_user.CId; }
  CString GetUserNameA() const { return m_user.UserName; }
  CString GetUserDepartment() const { return m_user.UserDepartment; }
  CString GetDownloadPath() const { return m_user.DownloadPath; }
  CString GetUpdatePath() const { return m_user.UpdatePath; }
  CString GetTempPathA() const { return m_user.TempPath; }
  CString GetAppFullPath() const { return m_user.AppFullPath; }
  CString GetAppPath() const { return m_user.AppPath; }
  CString GetAppName() const { return m_user.AppName; }
  CString GetPrinter() const { return m_user.Printer; }
  CString GetGhostScriptPath() const { return m_user.GhostScriptPath; }
  CString GetLocalVersion() const { return m_user.LocalVersion; }
  CString GetLoginTypeName() const { return m_user.LoginTypeName; }
  int GetClientType() const { return m_user.ClientType; }

  // Option values.
  BOOL IsFirstRun() const { return m_option.FirstRun; }
  BOOL IsMiniSizeAtExit() const { return m_option.MiniSizeAtExit; }
  BOOL IsLargeIcons() const { return m_option.LargeIcons; }
  WORD GetMinuteToOff() const { return m_option.MinuteToOff; }
  BOOL IsOptimize() const { return m_option.Optimize; }
  CString GetOrderFileServer() const { return m_option.OrderFileServer; }
  WORD GetPDFServicePort() const { return m_option.PDFServicePort; }
  CString GetPDFServiceIP() const { return m_option.PDFServiceIP; }

 private:
  friend class COptionCtrl;
  friend struct COptionDataTestAccess;

  virtual ~COptionData();

  // Service addresses: an empty text never clears one.
  void SetFirstLabel(const char* text) { SetIfNotEmpty(m_server.FirstLabel, text); }
  void SetFirstLink(const char* text) { SetIfNotEmpty(m_server.FirstLink, text); }
  void SetQueryLink(const char* text) { SetIfNotEmpty(m_server.QueryLink, text); }
  void SetUpdateClientName(const char* text) { SetIfNotEmpty(m_server.UpdateClientName, text); }
  void SetUpdateClientUrl(const char* text) { SetIfNotEmpty(m_server.UpdateClientUrl, text); }
  void SetAccountLoginUrl(const char* text) { SetIfNotEmpty(m_server.AccountLoginUrl, text); }
  void SetMenuUrl(const char* text) { SetIfNotEmpty(m_server.MenuUrl, text); }
  void SetMailLabelPdfUrl(const char* text) { SetIfNotEmpty(m_server.MailLabelPdfUrl, text); }
  void SetMailImportUrl(const char* text) { SetIfNotEmpty(m_server.MailImportUrl, text); }
  void SetFvHomeUrl(const char* text) { SetIfNotEmpty(m_server.FvHomeUrl, text); }
  void SetSessionMsgUrl(const char* text) { SetIfNotEmpty(m_server.SessionMsgUrl, text); }
  void SetLoginTypeUrl(const char* text) { SetIfNotEmpty(m_server.LoginTypeUrl, text); }

  void SetSessionId(const char* text) { m_user.SessionId = Text(text); }
  void SetAccountId(const char* text) { m_user.AccountId = Text(text); }
  void SetCId(const char* text) { m_user.CId = Text(text); }
  void SetUserName(const char* text) { m_user.UserName = Text(text); }
  void SetUserDepartment(const char* text) { m_user.UserDepartment = Text(text); }
  void SetDownloadPath(const char* text) { m_user.DownloadPath = Text(text); }
  void SetUpdatePath(const char* text) { m_user.UpdatePath = Text(text); }
  void SetTempPath(const char* text) { m_user.TempPath = Text(text); }
  void SetAppFullPath(const char* text) { m_user.AppFullPath = Text(text); }
  void SetAppPath(const char* text) { m_user.AppPath = Text(text); }
  void SetAppName(const char* text) { m_user.AppName = Text(text); }
  void SetPrinter(const char* text) { m_user.Printer = Text(text); }
  void SetLocalVersion(const char* text) { m_user.LocalVersion = Text(text); }
  void SetLoginTypeName(const char* text) { m_user.LoginTypeName = Text(text); }

  void SetNotFirstRun() { m_option.FirstRun = FALSE; }
  void MiniSizeAtExit(BOOL value) { m_option.MiniSizeAtExit = value; }
  void UseLargeIcons(BOOL value) { m_option.LargeIcons = value; }
  void SetMinuteToOff(WORD minutes) { m_option.MinuteToOff = minutes; }
  void SetOptimize(BOOL value) { m_option.Optimize = value; }
  void SetOrderFileServer(const char* text) { m_option.OrderFileServer = Text(text); }
  void SetPDFServicePort(WORD port) {
    if (port != 0) m_option.PDFServicePort = port;
  }
  void SetPDFServiceIP(const char* text) { SetIfNotEmpty(m_option.PDFServiceIP, text); }

  static CString Text(const char* text) { return text ? CString(text) : CString(); }
  static void SetIfNotEmpty(CString& field, const char* text) {
    if (text && *text) field = text;
  }

  SERVER_URL_INFO m_server;
  USER_PATH_INFO m_user;
  OPTION_INFO m_option;
};
