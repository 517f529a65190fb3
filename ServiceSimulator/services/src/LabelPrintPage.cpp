// The portal's label page (面单打印): a few demo orders with their label
// size, a 打印 button for each and 全部打印 for all. Each asks the client
// to print through window.external.printMailLable(order id, size); the
// client answers every job with print_complete(order ids, result, "TRUE" or
// "FALSE"), which the page shows in the order's row.
#include "DemoOrders.h"
#include "PortalPage.h"
#include "ReplyDocuments.h"

namespace sim {
namespace {

constexpr char kTableStyle[] = R"(<style>
 table { border-collapse: collapse; background: white; margin: 12px 0; }
 th, td { border: 1px solid #d5dde8; padding: 8px 14px; text-align: left; }
 th { background: #e8eef6; }
 button { font: inherit; padding: 4px 14px; }
 .result.busy { color: #8a6d00; }
 .result.ok { color: #1b7a2f; }
 .result.failed { color: #b3261e; }
</style>)";

// Rows are found by their order id; the client reports the ids exactly as
// the page passed them.
constexpr char kScript[] = R"(<script>
function rowOf(id) {
  var rows = document.querySelectorAll('tr[data-order]');
  for (var i = 0; i < rows.length; ++i) if (rows[i].getAttribute('data-order') === id) return rows[i];
  return null;
}
function showResult(id, text, state) {
  var row = rowOf(id);
  if (!row) return;
  var cell = row.querySelector('.result');
  cell.textContent = text;
  cell.className = 'result ' + state;
}
function printOrder(id) {
  var row = rowOf(id);
  if (!row) return false;
  if (!window.external || typeof window.external.printMailLable !== 'function') {
    showResult(id, '请在客户端中打开本页', 'failed');
    return false;
  }
  showResult(id, '打印中…', 'busy');
  return window.external.printMailLable(id, row.getAttribute('data-size'));
}
function printAll() {
  var rows = document.querySelectorAll('tr[data-order]');
  for (var i = 0; i < rows.length; ++i) printOrder(rows[i].getAttribute('data-order'));
}
window.print_complete = function (ids, result, flag) {
  showResult(ids, result, flag === 'TRUE' ? 'ok' : 'failed');
};
</script>)";

}  // namespace

simhttp::Reply LabelPrintPage(ServiceSimulator&, const simhttp::Request&, const std::string&) {
  std::string rows;
  for (const DemoOrder& order : DemoOrders()) {
    const std::string id = XmlEscape(order.id);
    const DemoParty& recipient = order.parties.recipient;
    rows += "<tr data-order=\"" + id + "\" data-size=\"" + XmlEscape(order.size) + "\"><td>" + id + "</td><td>" +
            XmlEscape(std::string(recipient.name) + " " + recipient.address) + "</td><td>" + XmlEscape(order.size) +
            "</td><td><button class=\"print\" onclick=\"printOrder(this.closest('tr').getAttribute('data-order'))\">"
            "打印</button></td><td class=\"result\">未打印</td></tr>";
  }
  const std::string body = std::string(kTableStyle) + "<p>选择已下的订单，打印电子面单。</p>" +
                           "<table><thead><tr><th>运单号</th><th>收件人</th><th>面单尺寸</th><th>操作</th>"
                           "<th>打印结果</th></tr></thead><tbody>" +
                           rows + "</tbody></table><button id=\"print-all\" onclick=\"printAll()\">全部打印</button>" +
                           kScript;
  return simhttp::Reply::Html(PortalHtml("面单打印", body));
}

}  // namespace sim
