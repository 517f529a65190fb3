#include "ScriptBridge.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineUrlRequestInterceptor>

#include <map>

#include "BridgeHost.h"
#include "BridgeMembers.h"
#include "BridgeScheme.h"
#include "CompanyHosts.h"
#include "platform/gui/QtText.h"

namespace {

std::map<QString, CScriptBridge*>& Bridges() {
  static std::map<QString, CScriptBridge*> bridges;
  return bridges;
}

// Longest encoded argument list a call may carry: the engine refuses longer
// addresses. A longer call does not reach the client and answers as failed.
constexpr int kMaxCallQuery = 1536 * 1024;

// The members in their page-facing order: name, number of text arguments,
// what the page gets when the call cannot be made.
constexpr char kMembers[] =
    "[['printReady',0,false],['printMailLable',2,false],['openTabView',1,false],"
    "['getImportResult',0,''],['importOrder',0,false],['showWaitDialog',1,undefined],"
    "['hideWaitDialog',0,undefined],['printToLocalService',3,false],['isLocalServiceOn',0,false],"
    "['writePrintLog',3,undefined]]";

// Defines window.external in a document of a company host. Each member
// takes its declared number of texts (missing ones are empty, extra ones
// dropped, others made text as automation does) and waits for the client's
// answer.
QString BridgeScript(const QStringList& hosts, const QString& base) {
  static const char kScript[] = R"JS((function () {
  'use strict';
  var hosts = %1;
  function trusted(hostname) { return hosts.indexOf(String(hostname).toLowerCase()) >= 0; }
  if (!trusted(location.hostname)) return;
  // Inside frames, every document up to the tab's top must be a company's.
  var ancestors = location.ancestorOrigins || [];
  for (var a = 0; a < ancestors.length; ++a) {
    var origin;
    try { origin = new URL(ancestors[a]); } catch (e) { return; }
    if ((origin.protocol !== 'http:' && origin.protocol !== 'https:') || !trusted(origin.hostname)) return;
  }
  var base = %2;
  // Taken before any of the page's own scripts run, so that neither the page
  // nor a document that comes to share its script objects can steer a call.
  var host = location.hostname;
  var apply = Reflect.apply, toText = String, encode = encodeURIComponent;
  // A document that sets document.domain, whatever the value (its own host
  // too), may come to share its objects with documents of other hosts that
  // set the same: from the first use of the setter on, it gets no answer.
  var domain = Object.getOwnPropertyDescriptor(Document.prototype, 'domain');
  var domainOf = domain.get, setDomain = domain.set, relaxed = false;
  Object.defineProperty(Document.prototype, 'domain', {
    configurable: true, enumerable: domain.enumerable, get: domainOf,
    set: function (value) { relaxed = true; apply(setDomain, this, [value]); }
  });
  var stringify = JSON.stringify, parse = JSON.parse;
  var Request = XMLHttpRequest, open = Request.prototype.open, send = Request.prototype.send;
  var responseOf = Object.getOwnPropertyDescriptor(Request.prototype, 'responseText').get;
  var doc = document;
  function call(name, count, args, failed) {
    var texts = [];
    for (var i = 0; i < count; ++i) texts[i] = args[i] === undefined || args[i] === null ? '' : toText(args[i]);
    var query = encode(stringify(texts));
    if (query.length > %3) return failed;
    if (relaxed || apply(domainOf, doc, []) !== host) return failed;
    try {
      var request = new Request();
      apply(open, request, ['GET', base + name + '?a=' + query, false]);
      apply(send, request, [null]);
      var answer = parse(apply(responseOf, request, []));
      return 'r' in answer ? answer.r : failed;
    } catch (e) {
      return failed;
    }
  }
  var external = {};
  %4.forEach(function (m) {
    external[m[0]] = function () { return call(m[0], m[1], arguments, m[2]); };
  });
  Object.freeze(external);
  Object.defineProperty(window, 'external', {value: external, writable: false, configurable: false});
})();)JS";
  const QString hostList = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(hosts)).toJson(QJsonDocument::Compact));
  const QString baseText =
      QString::fromUtf8(QJsonDocument(QJsonArray{base}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
  return QString::fromUtf8(kScript).arg(hostList, baseText, QString::number(kMaxCallQuery),
                                        QString::fromUtf8(kMembers));
}

const QString kScriptName = QStringLiteral("shipdesk-external");

// Sees every request of one tab's page, whatever frame makes it: a call to
// the bridge goes through only with this tab's own token, so a page that
// learnt another tab's token cannot call in that tab's name (and with it
// past that tab's own checks). The calls it lets through carry the tab's
// key, which no page ever sees: a request that passed no tab's filter is
// refused.
class CBridgeCallFilter : public QWebEngineUrlRequestInterceptor {
 public:
  CBridgeCallFilter(const QString& token, const QByteArray& key, QObject* parent)
      : QWebEngineUrlRequestInterceptor(parent), m_token(token), m_key(key) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    const QUrl url = info.requestUrl();
    if (url.scheme() != QLatin1String(kBridgeScheme)) return;
    if (BridgeCallToken(url) != m_token) {
      info.block(true);
      return;
    }
    info.setHttpHeader(kBridgeCallKeyHeader, m_key);
  }

 private:
  const QString m_token;
  const QByteArray m_key;
};

}  // namespace

CScriptBridge::CScriptBridge(QWebEnginePage* page, QWidget* owner, Navigate navigate)
    : QObject(page),
      m_page(page),
      m_owner(owner),
      m_navigate(std::move(navigate)),
      m_token(QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_callKey(QUuid::createUuid().toByteArray(QUuid::WithoutBraces)) {
  InstallBridgeSchemeHandler();
  Bridges()[m_token] = this;
  m_filter = new CBridgeCallFilter(m_token, m_callKey, this);
  AttachCallFilter();
  InstallScript();
  // The company's hosts may change with the settings; each load takes the
  // current list. The filter goes on again too, onto whatever contents the
  // page has by then: no document of a page with a bridge runs before its
  // load has started. Until then a call is refused (it carries no key),
  // never answered in another tab's name.
  connect(page, &QWebEnginePage::loadStarted, this, [this] {
    AttachCallFilter();
    InstallScript();
  });
}

CScriptBridge::~CScriptBridge() {
  Bridges().erase(m_token);
  // The page keeps no pointer to the filter, which goes with the bridge.
  if (m_page) m_page->setUrlRequestInterceptor(nullptr);
}

CScriptBridge* CScriptBridge::FromToken(const QString& token) {
  const auto found = Bridges().find(token);
  return found == Bridges().end() ? nullptr : found->second;
}

void CScriptBridge::AttachCallFilter() {
  if (m_page) m_page->setUrlRequestInterceptor(m_filter);
}

bool CScriptBridge::IsCallKey(const QByteArray& key) const { return !key.isEmpty() && key == m_callKey; }

bool CScriptBridge::TopLevelIsTrusted() const { return m_page && IsCompanyAddress(m_page->url()); }

void CScriptBridge::InstallScript() {
  if (!m_page) return;
  QWebEngineScriptCollection& scripts = m_page->scripts();
  for (const QWebEngineScript& old : scripts.find(kScriptName)) scripts.remove(old);
  QWebEngineScript script;
  script.setName(kScriptName);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(true);
  const QString base = QString::fromLatin1(kBridgeScheme) + QStringLiteral(":/") + m_token + u'/';
  script.setSourceCode(BridgeScript(CompanyHosts(), base));
  scripts.insert(script);
}

QJsonValue CScriptBridge::Call(const QString& name, const CStringArray& args) {
  const auto arg = [&args](size_t i) { return i < args.size() ? args[i] : CString(); };
  CBridgeHost* host = GetBridgeHost();
  if (name == u"printReady") return true;
  if (name == u"openTabView") {
    // True only when a web address is really opened in this tab.
    const std::optional<CString> address = bridge::TabViewAddress(arg(0));
    if (!address || !m_navigate) return false;
    m_navigate(*address);
    return true;
  }
  if (name == u"getImportResult") return platform::gui::AnsiToQString(bridge::ReadImportResult());
  if (!host) return name == u"showWaitDialog" || name == u"hideWaitDialog" || name == u"writePrintLog"
                        ? QJsonValue(QJsonValue::Undefined)
                        : QJsonValue(false);
  if (name == u"printMailLable") {
    bridge::QueuePrintJob(*host, bridge::MakeOrderPrintInfo(arg(0), arg(1)));
    return true;
  }
  if (name == u"importOrder") return bridge::StartImport(*host, m_owner);
  if (name == u"showWaitDialog") host->ShowWaitMessage(arg(0));
  if (name == u"hideWaitDialog") host->HideWaitDialog();
  if (name == u"printToLocalService") return bridge::StartPrintDirect(*host, arg(0), arg(1), arg(2));
  if (name == u"isLocalServiceOn") return host->CheckPrintService() != 0;
  if (name == u"writePrintLog") bridge::WritePrintLog(*host, arg(0), arg(1), arg(2));
  return QJsonValue(QJsonValue::Undefined);
}
