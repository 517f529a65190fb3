#include "BridgeScheme.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "BridgeRequest.h"
#include "CompanyHosts.h"
#include "ScriptBridge.h"

namespace {

// Answers the calls of every tab's window.external; the default profile
// carries all tabs.
class CBridgeSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

  void requestStarted(QWebEngineUrlRequestJob* job) override {
    // The page's origin decides, not the token alone: a page from another
    // host never gets a bridge, even with a token it learnt somehow.
    const std::optional<BridgeRequest> request = ReadBridgeRequest(job->requestUrl());
    if (job->requestMethod() != "GET" || !request || !IsCompanyAddress(job->initiator())) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }

    // The job stays alive across the member's own event loops (message
    // boxes), but the tab may close meanwhile: look the bridge up only now
    // and touch it no more after its call.
    CScriptBridge* bridge = CScriptBridge::FromToken(request->token);
    if (!bridge || !bridge->IsCallKey(job->requestHeaders().value(kBridgeCallKeyHeader)) ||
        !bridge->TopLevelIsTrusted()) {
      job->fail(QWebEngineUrlRequestJob::RequestDenied);
      return;
    }
    QPointer<QWebEngineUrlRequestJob> guard(job);
    const QJsonValue result = bridge->Call(request->member, request->args);
    if (!guard) return;
    QJsonObject answer;
    if (!result.isUndefined()) answer.insert(QStringLiteral("r"), result);
    auto* body = new QBuffer(job);
    body->setData(QJsonDocument(answer).toJson(QJsonDocument::Compact));
    job->reply("application/json", body);
  }
};

// Every program that links the browser gets the scheme before its main()
// makes the application object, so no program (or test) can miss it.
const bool g_schemeRegistered = (RegisterBridgeScheme(), true);

}  // namespace

void RegisterBridgeScheme() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  QWebEngineUrlScheme scheme(kBridgeScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  // Secure, so https pages may call it too; CORS, so pages of any company
  // host may read the answers.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void InstallBridgeSchemeHandler() {
  QWebEngineProfile* profile = QWebEngineProfile::defaultProfile();
  if (profile->urlSchemeHandler(kBridgeScheme)) return;
  profile->installUrlSchemeHandler(kBridgeScheme, new CBridgeSchemeHandler(profile));
}

QString BridgeCallToken(const QUrl& call) {
  const QStringList path = call.path().split(u'/', Qt::SkipEmptyParts);
  return call.scheme() == QLatin1String(kBridgeScheme) && path.size() == 2 ? path[0] : QString();
}
