#pragma once
// window.external for the pages of one tab. It injects the script that
// defines the ten members into every document of the page (from the start
// of the page's own scripts) and answers their calls. Pages from hosts other
// than the company's get no window.external, and their calls are refused.
// GUI thread only.

#include <QByteArray>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "platform/WinTypes.h"

class QWebEnginePage;
class QWebEngineUrlRequestInterceptor;

class CScriptBridge : public QObject {
 public:
  // Opens an address in this tab (the view's Navigate2).
  using Navigate = std::function<void(const CString& url)>;

  // The bridge lives as long as `page` (it is the page's child); `owner`
  // owns the message boxes the members show.
  CScriptBridge(QWebEnginePage* page, QWidget* owner, Navigate navigate);
  ~CScriptBridge() override;

  // The bridge whose page carries `token`, or null.
  static CScriptBridge* FromToken(const QString& token);
  // True for the key this tab's page stamps on its own calls (never shown to
  // a page): the call came from this tab.
  bool IsCallKey(const QByteArray& key) const;
  // True while the tab's top-level document is on a company host: a company
  // page framed by a foreign one gets no bridge.
  bool TopLevelIsTrusted() const;

  // Runs member `name` with its texts (code page 936) and answers what the
  // page receives; undefined for a member without a result or an unknown
  // name.
  QJsonValue Call(const QString& name, const CStringArray& args);

 private:
  void InstallScript();
  // Puts the tab's call filter on the page's current contents. The engine
  // replaces the contents of a page it takes for a new window (after
  // createWindow has returned), and the filter set on the old ones goes
  // with them.
  void AttachCallFilter();

  QPointer<QWebEnginePage> m_page;
  QWebEngineUrlRequestInterceptor* m_filter = nullptr;
  QPointer<QWidget> m_owner;
  Navigate m_navigate;
  QString m_token;
  QByteArray m_callKey;
};
