// The label download over HTTP (the login reply's MailLabelPdfUrl) and the
// customer's local print service. Both only answer and leave their requests
// in the simulator's log, where tests read exactly what the client sent.
#include "FormFields.h"
#include "LabelPdf.h"
#include "WaybillPdf.h"
#include "ReplyDocuments.h"
#include "simulator/ServiceSimulator.h"

namespace sim {
namespace {

std::string ErrorPage(const std::string& text) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>error</title></head><body><p>" + XmlEscape(text) +
         "</p></body></html>";
}

// POST order_id, tname, jmm. jmm must be the MD5 hex of order_id followed by
// the label key; otherwise, as the real service does, an HTML page instead
// of a label. Order ids choose special answers for tests (see the README).
simhttp::Reply LabelDownload(ServiceSimulator& simulator, const simhttp::Request& request, const std::string&) {
  const FormFields fields(request.body);
  const std::string orderId = fields.Value("order_id");
  if (fields.Value("jmm") != Md5Hex(orderId + simulator.Config().labelKey)) {
    return simhttp::Reply::Html(ErrorPage("jmm check failed"), 403);
  }
  if (orderId.starts_with("HTMLPAGE")) return simhttp::Reply::Html(ErrorPage("运单不存在"));
  if (orderId.starts_with("BADPDF")) return simhttp::Reply::Bytes("%PDF-1.4\nthis is no PDF at all\n", "application/pdf");
  // The label at the size the template names, as the label service draws it:
  // the order's waybill, but the fixed label of the benchmark (LABEL-...) and
  // that label with a recoverable error (DAMAGED...) for tests.
  const LabelPage page = LabelPageFor(fields.Value("tname"));
  const bool damaged = orderId.starts_with("DAMAGED");
  if (damaged || orderId.starts_with("LABEL-")) {
    return simhttp::Reply::Bytes(LabelPdf(orderId, page, damaged), "application/pdf");
  }
  const std::string waybill = WaybillPdf(orderId, page);
  if (waybill.empty()) return simhttp::Reply::Html(ErrorPage("面单生成失败"), 500);
  return simhttp::Reply::Bytes(waybill, "application/pdf");
}

simhttp::Reply PrintDirect(ServiceSimulator&, const simhttp::Request&, const std::string&) {
  return simhttp::Reply::Text("ok");
}

simhttp::Reply PrintServiceHome(ServiceSimulator&, const simhttp::Request&, const std::string&) {
  return simhttp::Reply::Html("<!DOCTYPE html><html><body>local print service</body></html>");
}

}  // namespace

void AddLabelServices(std::map<std::string, ServiceSimulator::Service>& services) {
  services[kLabelPdfPath] = LabelDownload;
  services[kPrintDirectPath] = PrintDirect;
  services[kPrintServiceHomePath] = PrintServiceHome;
}

}  // namespace sim
