// Who may call through window.external: only a document on its own company
// host, not one that shares its objects with others through document.domain,
// and only in the name of the tab it is in.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <filesystem>

#include "BridgeTestSupport.h"

namespace bridge_testing {
namespace {

size_t FilesUnder(const std::filesystem::path& folder) {
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) files += entry.is_regular_file();
  return files;
}

TEST_F(PageBridgeTest, ADocumentThatRelaxedItsDomainGetsNoAnswer) {
  TrustAlso("portal.shipdesk.localhost");
  const auto printLogs = m_work.path() / "printLog";
  std::filesystem::create_directories(printLogs);
  const std::string callLog = "%5B%22A%22%2C%22B%22%2C%22forged%22%5D";

  // A company page calls once as itself, then opens its objects to every
  // document under shipdesk.localhost and frames one that is not the
  // company's.
  Serve("/relaxing",
        "<html><body><script>window.before = window.external.printReady();"
        "document.domain = 'shipdesk.localhost';"
        "window.after = window.external.printReady();"
        "window.got = null; addEventListener('message', function (e) { window.got = e.data; });</script>"
        "<iframe src='" + OnHost("evil.shipdesk.localhost", "/relaxed-frame") + "'></iframe></body></html>");
  // The frame relaxes too and calls through the company page, and then, with
  // any address of the bridge the company page's objects give away, with its
  // request object.
  Serve("/relaxed-frame",
        "<html><body><script>var r = {};"
        "try { document.domain = 'shipdesk.localhost'; } catch (e) {}"
        "r.relaxed = document.domain === 'shipdesk.localhost';"
        "try {"
        " r.reached = typeof parent.external.printReady;"
        " r.ready = parent.external.printReady();"
        " r.log = String(parent.external.writePrintLog('A', 'B', 'forged'));"
        " var seen = parent.performance.getEntries().map(function (e) { return e.name; })"
        "     .filter(function (n) { return n.indexOf('shipdesk-external:') === 0; });"
        " r.leaked = seen.length;"
        " seen.forEach(function (n) {"
        "   var q = new parent.XMLHttpRequest();"
        "   q.open('GET', n.replace(/printReady.*$/, 'writePrintLog?a=" + callLog + "'), false);"
        "   try { q.send(null); r.answered = q.responseText; } catch (e) {}"
        " });"
        // Then it makes the company page's objects lie about the domain and
        // report the addresses they open.
        " Object.defineProperty(parent.Document.prototype, 'domain', {configurable: true,"
        "     get: function () { return 'portal.shipdesk.localhost'; }});"
        " r.lie = parent.document.domain;"
        " r.opened = [];"
        " parent.XMLHttpRequest.prototype.open = function (m, u) { r.opened.push(u); };"
        " r.readyAfterLie = parent.external.printReady();"
        "} catch (e) { r.error = String(e); }"
        "parent.postMessage(JSON.stringify(r), '*');</script></body></html>");

  ASSERT_TRUE(Load(OnHost("portal.shipdesk.localhost", "/relaxing")));
  ASSERT_TRUE(testing_support::PumpUntil([&] { return Eval("window.got !== null").toBool(); }, kPageWaitMs));
  const QJsonObject report = QJsonDocument::fromJson(Eval("window.got").toString().toUtf8()).object();
  SCOPED_TRACE(Eval("window.got").toString().toStdString());

  // The page was the company's until it relaxed its domain.
  EXPECT_EQ(Eval("window.before").toBool(), true);
  EXPECT_EQ(Eval("window.after").toBool(), false);
  // Where the engine lets both relax, the frame reaches the company page's
  // members, which answer it nothing.
  if (report.value("relaxed").toBool()) {
    EXPECT_EQ(report.value("reached").toString(), QStringLiteral("function"));
    EXPECT_FALSE(report.contains("error"));
    EXPECT_EQ(report.value("lie").toString(), QStringLiteral("portal.shipdesk.localhost"));
  }
  EXPECT_EQ(report.value("ready").toBool(), false);
  EXPECT_EQ(report.value("readyAfterLie").toBool(), false);
  EXPECT_TRUE(report.value("opened").toArray().isEmpty());
  EXPECT_EQ(report.value("log").toString(), QStringLiteral("undefined"));
  EXPECT_FALSE(report.contains("answered"));
  EXPECT_EQ(FilesUnder(printLogs), 0u);
  EXPECT_TRUE(host.programLog.empty());
}

// Setting document.domain to the document's own host, which sub-hosts may
// set too, ends the bridge as well: a frame of a sub-host that is not the
// company's, set to the same domain, reaches the company page's objects and
// gets no answer from them.
TEST_F(PageBridgeTest, ADocumentThatSetItsDomainToItsOwnHostGetsNoAnswerFromThenOn) {
  TrustAlso("portal.shipdesk.localhost");
  const auto printLogs = m_work.path() / "printLog";
  std::filesystem::create_directories(printLogs);
  Serve("/self-domain",
        "<html><body><script>window.before = window.external.printReady();"
        "document.domain = location.hostname;"
        "window.after = window.external.printReady();"
        "window.got = null; addEventListener('message', function (e) { window.got = e.data; });</script>"
        "<iframe src='" + OnHost("evil.portal.shipdesk.localhost", "/sub-host-frame") + "'></iframe></body></html>");
  Serve("/sub-host-frame",
        "<html><body><script>var r = {};"
        "try { document.domain = 'portal.shipdesk.localhost'; } catch (e) { r.refused = String(e); }"
        "try {"
        " r.reached = typeof parent.external.printReady;"
        " r.ready = parent.external.printReady();"
        " r.log = String(parent.external.writePrintLog('X', 'selfdomain', 'forged'));"
        " r.queued = parent.external.printMailLable('FRAME', '4*6');"
        "} catch (e) { r.error = String(e); }"
        "parent.postMessage(JSON.stringify(r), '*');</script></body></html>");

  ASSERT_TRUE(Load(OnHost("portal.shipdesk.localhost", "/self-domain")));
  ASSERT_TRUE(testing_support::PumpUntil([&] { return Eval("window.got !== null").toBool(); }, kPageWaitMs));
  const QJsonObject report = QJsonDocument::fromJson(Eval("window.got").toString().toUtf8()).object();
  SCOPED_TRACE(Eval("window.got").toString().toStdString());

  EXPECT_EQ(Eval("window.before").toBool(), true);
  EXPECT_EQ(Eval("window.after").toBool(), false);
  // The frame did reach the company page's members: the engine let both
  // documents share their objects.
  EXPECT_EQ(report.value("reached").toString(), QStringLiteral("function"));
  EXPECT_FALSE(report.contains("error"));
  EXPECT_EQ(report.value("ready").toBool(true), false);
  EXPECT_EQ(report.value("queued").toBool(true), false);
  EXPECT_EQ(report.value("log").toString(), QStringLiteral("undefined"));
  EXPECT_EQ(FilesUnder(printLogs), 0u);
  EXPECT_TRUE(host.programLog.empty());
  EXPECT_TRUE(host.queue.empty());
}

TEST_F(PageBridgeTest, AnyUseOfTheDomainSetterEndsTheBridgeForTheDocumentsLife) {
  const char* setters[] = {
      "document.domain = location.hostname",
      "try { document.domain = 'example.com'; } catch (e) {}",
      "Object.getOwnPropertyDescriptor(Document.prototype, 'domain').set.call(document, location.hostname)",
  };
  for (const char* setter : setters) {
    SCOPED_TRACE(setter);
    Serve("/setter", std::string("<html><body><script>window.before = window.external.printReady();") + setter +
                         ";</script></body></html>");
    ASSERT_TRUE(Load(Trusted("/setter")));
    EXPECT_EQ(Eval("window.before").toBool(), true);
    EXPECT_EQ(Eval("[window.external.printReady(), window.external.printReady()].join()").toString(),
              QStringLiteral("false,false"));
  }
  // The next document of the tab has its bridge again.
  ASSERT_TRUE(Load(Trusted("/page")));
  EXPECT_EQ(Eval("window.external.printReady()").toBool(), true);
}

// A foreign frame inside a company tab is given the tab's bridge address:
// its own calls carry the tab's token through the tab's filter, and its
// origin alone refuses them.
TEST_F(PageBridgeTest, AForeignFrameHandedTheTabsAddressIsRefused) {
  const auto printLogs = m_work.path() / "printLog";
  std::filesystem::create_directories(printLogs);
  const std::string printCall = "printMailLable?a=' + encodeURIComponent(JSON.stringify(['FOREIGN', '4*6']))";
  const std::string logCall = "writePrintLog?a=' + encodeURIComponent(JSON.stringify(['A', 'B', 'forged']))";
  Serve("/foreign-frame",
        "<html><body><script>addEventListener('message', function (e) {"
        " var r = [];"
        " [e.data + '" + printCall + ", e.data + '" + logCall + "].forEach(function (u) {"
        "  try { var q = new XMLHttpRequest(); q.open('GET', u, false); q.send(null); r.push(q.status); }"
        "  catch (x) { r.push('refused'); } });"
        " parent.postMessage(r.join(), '*'); });</script></body></html>");
  Serve("/company-with-frame",
        "<html><body><script>window.got = null;"
        "addEventListener('message', function (e) { window.got = e.data; });</script>"
        "<iframe id='f' src='" + Foreign("/foreign-frame") + "'></iframe></body></html>");
  ASSERT_TRUE(Load(Trusted("/company-with-frame")));
  Eval(QStringLiteral("var f = document.getElementById('f');"
                      "if (f.contentDocument === null) f.contentWindow.postMessage('%1', '*');")
           .arg(BridgeBase()));
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !Eval("window.got").isNull(); }, kPageWaitMs));
  EXPECT_EQ(Eval("window.got").toString(), QStringLiteral("refused,refused"));
  EXPECT_TRUE(host.queue.empty());
  EXPECT_TRUE(host.startedJobs.empty());
  EXPECT_EQ(FilesUnder(printLogs), 0u);
  EXPECT_TRUE(host.programLog.empty());
}

// A company page calls the bridge at the address after its '#' and reports
// to its parent, or to itself when it is the top.
constexpr char kForgingPage[] =
    "<html><body><script>var r;"
    "try { var q = new XMLHttpRequest();"
    " q.open('GET', decodeURIComponent(location.hash.slice(1)) + 'printMailLable?a=' +"
    "     encodeURIComponent(JSON.stringify(['W1', '100*150'])), false);"
    " q.send(null); r = q.responseText; } catch (e) { r = 'refused'; }"
    "window.got = r; if (parent !== window) parent.postMessage(r, '*');</script></body></html>";

TEST_F(PageBridgeTest, CallsAreHonouredOnlyInTheNameOfTheCallersOwnTab) {
  Serve("/forge", kForgingPage);
  Serve("/framer", "<html><body><script>window.got = []; addEventListener('message', function (e) {"
                   " window.got.push(e.data); });</script></body></html>");
  // Another tab with a company page, whose token a page may have learnt.
  auto* other = new QWebEnginePage(m_owner.get());
  new CScriptBridge(other, m_owner.get(), {});
  ASSERT_TRUE(LoadIn(other, Trusted("/page")));
  const QString otherBase = BridgeBaseOf(other);
  ASSERT_TRUE(otherBase.startsWith(QStringLiteral("shipdesk-external:/")));
  const QString encoded = QString::fromUtf8(QUrl::toPercentEncoding(otherBase));

  // A company frame in a foreign page, with the other tab's token and with
  // its own tab's.
  ASSERT_TRUE(Load(Foreign("/framer")));
  const QString ownEncoded = QString::fromUtf8(QUrl::toPercentEncoding(BridgeBase()));
  for (const QString& base : {encoded, ownEncoded}) {
    Eval(QStringLiteral("var f = document.createElement('iframe'); f.src = '%1#%2';"
                        " document.body.appendChild(f);")
             .arg(QString::fromStdString(Trusted("/forge")), base));
  }
  ASSERT_TRUE(testing_support::PumpUntil([&] { return Eval("window.got.length").toInt() == 2; }, kPageWaitMs));
  EXPECT_EQ(Eval("window.got.join()").toString().toStdString(), "refused,refused");

  // A company page at the top of this tab, with the other tab's token.
  ASSERT_TRUE(Load(Trusted("/forge#") + encoded.toStdString()));
  EXPECT_EQ(Eval("window.got").toString().toStdString(), "refused");
  // The same page in a view of the program that has no bridge.
  auto* bare = new QWebEnginePage(m_owner.get());
  ASSERT_TRUE(LoadIn(bare, Trusted("/forge#") + encoded.toStdString()));
  EXPECT_EQ(EvalIn(bare, QStringLiteral("window.got")).toString().toStdString(), "refused");
  EXPECT_TRUE(host.queue.empty());
  EXPECT_TRUE(host.startedJobs.empty());

  // The other tab's own page is answered with it.
  EXPECT_EQ(EvalIn(other, QStringLiteral("(function () { var q = new XMLHttpRequest();"
                                         " q.open('GET', '%1printMailLable?a=' +"
                                         " encodeURIComponent(JSON.stringify(['W1', '100*150'])), false);"
                                         " q.send(null); return q.responseText; })()")
                              .arg(otherBase))
                .toString()
                .toStdString(),
            "{\"r\":true}");
  ASSERT_EQ(host.queue.size(), 1u);
  EXPECT_EQ(host.queue[0].orderIds, "W1");
}

}  // namespace
}  // namespace bridge_testing
