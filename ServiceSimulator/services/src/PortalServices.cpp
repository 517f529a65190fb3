// The company's portal as the client shows it in its tabs: the home page the
// first tab opens (FirstLink + "?act=direct&sid=..."), pages its links open
// in new windows, and the session keep-alive the main frame posts every five
// minutes. Every request is in the simulator's log like any other.
#include "FormFields.h"
#include "PortalPage.h"
#include "NewsMessages.h"
#include "ReplyDocuments.h"
#include "simulator/ServiceSimulator.h"

namespace sim {
namespace {

constexpr char kPageStyle[] = R"(<style>
 body { margin: 0; font-family: "WenQuanYi Micro Hei", "Noto Sans CJK SC", sans-serif; background: #f3f6fa; color: #223; }
 header { background: #1f5fa8; color: white; padding: 14px 24px; font-size: 20px; }
 main { padding: 20px 24px; }
 .card { display: inline-block; width: 200px; margin: 0 16px 16px 0; padding: 16px; background: white;
         border: 1px solid #d5dde8; border-radius: 6px; vertical-align: top; }
 .card a { color: #1f5fa8; font-size: 16px; }
</style>)";

// The portal's pages a home-page link opens in a new window.
constexpr struct {
  const char* path;
  const char* title;
  const char* text;
} kPortalPages[] = {
    {kPortalOrdersPath, "订单查询", "按运单号或日期查询已下的订单。"},
    {kPortalShipPath, "在线下单", "填写寄件人、收件人与物品信息后提交订单。"},
    {kPortalPrintPath, "面单打印", "选择已下的订单，打印电子面单。"},
};

std::string Page(const std::string& title, const std::string& body) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + XmlEscape(title) + "</title>" +
         kPageStyle + "</head><body><header>" + XmlEscape(title) + "</header><main>" + body + "</main></body></html>";
}

std::string SessionUser(ServiceSimulator& simulator, const std::string& sid) {
  std::string user;
  simulator.WithState([&](ServiceSimulator::State& state) {
    if (const auto found = state.sessions.find(sid); found != state.sessions.end()) user = found->second;
  });
  return user;
}

simhttp::Reply Home(ServiceSimulator& simulator, const simhttp::Request& request, const std::string&) {
  const std::string user = SessionUser(simulator, FormFields(request.Query()).Value("sid"));
  std::string body = "<p id=\"greeting\">" +
                     XmlEscape(user.empty() ? std::string("欢迎使用寄件门户。") : user + "，欢迎使用寄件门户。") +
                     "请选择要办理的业务：</p>";
  for (const auto& page : kPortalPages) {
    body += std::string("<div class=\"card\"><a href=\"") + page.path + "\" target=\"_blank\">" + page.title +
            "</a><p>" + page.text + "</p></div>";
  }
  return simhttp::Reply::Html(Page(kPortalTitle, body));
}

simhttp::Reply PortalPage(const std::string& path) {
  for (const auto& page : kPortalPages) {
    if (path == page.path) return simhttp::Reply::Html(Page(page.title, std::string("<p>") + page.text + "</p>"));
  }
  return simhttp::Reply::NotFound();
}

// The keep-alive: result true while the session is known; the first one of
// a session also carries a server message.
simhttp::Reply KeepAlive(ServiceSimulator& simulator, const simhttp::Request& request, const std::string& baseUrl) {
  const FormFields form(request.body);
  const std::string sid = form.Value("sid");
  const bool known = form.Value("act") == "refresh" && !SessionUser(simulator, sid).empty();
  bool first = false;
  if (known) simulator.WithState([&](ServiceSimulator::State& state) { first = state.newsSent.insert(sid).second; });
  return XmlReply("<response>" + XmlElement("result", known ? "true" : "false") +
                  (first ? "<datas>" + KeepAliveNews(baseUrl) + "</datas>" : std::string()) + "</response>\n");
}

}  // namespace

std::string PortalHtml(const std::string& title, const std::string& body) { return Page(title, body); }

void AddPortalServices(std::map<std::string, ServiceSimulator::Service>& services) {
  services[kPortalHomePath] = Home;
  for (const auto& page : kPortalPages) {
    const std::string path = page.path;
    services[path] = [path](ServiceSimulator&, const simhttp::Request&, const std::string&) { return PortalPage(path); };
  }
  services[kPortalPrintPath] = LabelPrintPage;
  services[kKeepAlivePath] = KeepAlive;
  services[kPortalImportPath] = OrderImportPage;
}

}  // namespace sim
