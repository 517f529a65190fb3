#pragma once
// A tab's page with its bridge, pages served on loopback from the company's
// host (127.0.0.1) and from another host (localhost), and an application
// stand-in that records what the members asked of it (RecordingBridgeHost.h).

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QSignalSpy>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BridgeHost.h"
#include "RecordingBridgeHost.h"
#include "OptionCtrl.h"
#include "OptionTesting.h"
#include "PumpEvents.h"
#include "ScriptBridge.h"
#include "WorkFolder.h"
#include "platform/CodePage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/QtText.h"
#include "simhttp/Server.h"

namespace bridge_testing {

inline constexpr int kPageWaitMs = 20000;
// A thousand calls in one script take long under the sanitizers on a busy
// machine (the test that makes them has a longer limit of its own).
inline constexpr int kLongScriptWaitMs = 300000;

class PageBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OptionTestingResetProcessState();
    ::setenv("TMPDIR", (m_work.path() / "").c_str(), 1);
    m_server.Route("*", "/page", simhttp::Reply::Html("<html><head><title>t</title></head><body>page</body></html>"));
    ASSERT_TRUE(m_server.Start());
    SetCompanyService();
    SetBridgeHost(&host);
    platform::gui::SetMessageBoxHandler([this](const platform::gui::MessageBoxRequest& request) {
      boxes.push_back(request);
      return platform::gui::IDOK;
    });
    m_owner = std::make_unique<QWidget>();
    m_page = new QWebEnginePage(m_owner.get());
    new CScriptBridge(m_page, m_owner.get(), [this](const CString& url) {
      navigations.push_back(url);
      m_page->load(QUrl(platform::gui::AnsiToQString(url)));
    });
  }

  void TearDown() override {
    ::unsetenv("SHIPDESK_PROVISIONING");
    platform::gui::SetMessageBoxHandler({});
    SetBridgeHost(nullptr);
    m_owner.reset();
    ::unsetenv("TMPDIR");
  }

  // The company's service on the server, which makes 127.0.0.1 a company host.
  void SetCompanyService() {
    COptionCtrl options;
    options.SetServerUrlInfo("", (m_server.BaseUrl() + "/home").c_str(), "", "", "", "", "");
  }

  // Makes `hosts` (the provisioning file's list) company hosts too.
  void TrustAlso(const std::string& hosts) {
    const auto file = m_work.path() / "provisioning.ini";
    testing_support::WriteFileBytes(file, "[Provisioning]\r\nTrustedHosts=" + hosts + "\r\n");
    ::setenv("SHIPDESK_PROVISIONING", file.c_str(), 1);
    OptionTestingResetProcessState();
    SetCompanyService();
  }

  // The same server under the company's host and under another one.
  std::string Trusted(const std::string& path) const { return m_server.BaseUrl() + path; }
  std::string Foreign(const std::string& path) const { return OnHost("localhost", path); }
  // Under any name: the engine takes every name under "localhost" to the
  // loopback address without asking a resolver.
  std::string OnHost(const std::string& name, const std::string& path) const {
    std::string url = Trusted(path);
    return url.replace(url.find("127.0.0.1"), 9, name);
  }

  void Serve(const std::string& path, const std::string& html) {
    m_server.Route("*", path, simhttp::Reply::Html(html));
  }

  bool Load(const std::string& url) { return LoadIn(m_page, url); }
  bool LoadIn(QWebEnginePage* page, const std::string& url) {
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    page->load(QUrl(QString::fromStdString(url)));
    return testing_support::PumpUntil([&] { return finished.count() > 0; }, kPageWaitMs) &&
           finished.takeFirst().at(0).toBool();
  }

  // The value of `script` in the page, converted as the engine does.
  QVariant Eval(const QString& script, int limitMs = kPageWaitMs) { return EvalIn(m_page, script, limitMs); }
  QVariant EvalIn(QWebEnginePage* page, const QString& script, int limitMs = kPageWaitMs) {
    auto value = std::make_shared<QVariant>();
    auto done = std::make_shared<bool>(false);
    page->runJavaScript(script, [value, done](const QVariant& v) {
      *value = v;
      *done = true;
    });
    testing_support::PumpUntil([&] { return *done; }, limitMs);
    EXPECT_TRUE(*done) << script.toStdString();
    return *value;
  }
  QVariant Eval(const char* utf8, int limitMs = kPageWaitMs) { return Eval(QString::fromUtf8(utf8), limitMs); }

  void ExpectJob(size_t index, const char* orderIds, float width, float height) const {
    ASSERT_LT(index, host.queue.size());
    EXPECT_EQ(host.queue[index].orderIds, orderIds);
    EXPECT_FLOAT_EQ(host.queue[index].width, width);
    EXPECT_FLOAT_EQ(host.queue[index].height, height);
  }

  // The address the injected script calls, as a page could learn it.
  QString BridgeBase() { return BridgeBaseOf(m_page); }
  static QString BridgeBaseOf(QWebEnginePage* page) {
    for (const QWebEngineScript& script : page->scripts().toList()) {
      const QString source = script.sourceCode();
      const qsizetype at = source.indexOf(QStringLiteral("shipdesk-external:/"));
      if (at >= 0) return source.mid(at, source.indexOf(u'"', at) - at);
    }
    return {};
  }

  testing_support::WorkFolder m_work;
  simhttp::Server m_server;
  RecordingHost host;
  std::vector<platform::gui::MessageBoxRequest> boxes;
  std::vector<CString> navigations;
  std::unique_ptr<QWidget> m_owner;
  QWebEnginePage* m_page = nullptr;
};

inline std::string Ansi(const char* utf8) { return platform::Utf8ToAnsiText(utf8); }

}  // namespace bridge_testing
