#include "simulator/BridgeTestPage.h"

namespace sim {

std::string BridgeTestPageHtml() {
  return std::string(R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>接口测试</title></head>
<body><p>window.external</p><script>
(function () {
  function post(seen) {
    var request = new XMLHttpRequest();
    request.open('POST', ')") + kBridgeTestResultPath + R"(', false);
    request.setRequestHeader('Content-Type', 'application/json');
    request.send(JSON.stringify(seen));
  }
  var ext = window.external;
  var seen = {external: typeof (ext && ext.printReady)};
  if (seen.external !== 'function') { post(seen); return; }
  seen.members = Object.keys(ext);
  seen.printReady = ext.printReady();
  seen.printMailLable = ext.printMailLable('SIM0001@SIM0002', '100*150');
  seen.getImportResult = ext.getImportResult();
  seen.importOrder = [ext.importOrder(), ext.importOrder()];
  seen.showWaitDialog = typeof ext.showWaitDialog('数据上传中');
  seen.hideWaitDialog = typeof ext.hideWaitDialog();
  seen.printToLocalService = ext.printToLocalService('面单', 'SIM0001', '<doc>内容</doc>');
  seen.isLocalServiceOn = ext.isLocalServiceOn();
  seen.writePrintLog = typeof ext.writePrintLog('SIM0001', 'print', '打印 100% 完成');
  post(seen);
  post({openTabView: ext.openTabView('寄件门户|' + location.origin + ')" +
                     kPortalHomePath + R"(')});
})();
</script></body></html>)";
}

void AddBridgeTestPage(std::map<std::string, ServiceSimulator::Service>& services) {
  services[kBridgeTestPagePath] = [](ServiceSimulator&, const simhttp::Request&, const std::string&) {
    return simhttp::Reply::Html(BridgeTestPageHtml());
  };
  // The simulator's log keeps the page's report; the answer says nothing.
  services[kBridgeTestResultPath] = [](ServiceSimulator&, const simhttp::Request&, const std::string&) {
    return simhttp::Reply::Text("ok");
  };
}

}  // namespace sim
