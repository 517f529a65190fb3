// The pages of the test portal. Pages that report something the test waits
// for request "/event?..." from the server, so the test sees it there.
#include "BrowserTestSupport.h"

namespace browser_testing {

// Returns the pages as pairs of path and body. The paths depend on each other: the three links in
// /home open /orders, /import and /print in new windows, and the scripts of /opener and /many open
// /orders, so a renamed path must change there too. The entry /event gives the reporting fetches a
// plain reply. Each body is a raw string that ends at the first closing parenthesis followed by a
// double quote, so page text must not contain that pair; the scripts quote with single quotes.
std::vector<Page> BrowserTabsTest::Pages() {
  // Order matters inside the scripts. /late-title changes its title in a timer after load and
  // fetches only then, so the event means the new title is already set. /many counts the windows
  // that window.open really returned: if 20 of 300 open, it reports opened=20. In /dialogs both
  // calls block, so the event follows the answers and carries true or false. /script-error needs
  // two script blocks, because an uncaught error ends only its own block.
  return {
      {"/home", R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>门户首页</title>
<style>
 body { margin: 0; font-family: "WenQuanYi Micro Hei", sans-serif; background: #f3f6fa; color: #223; }
 header { background: #1f5fa8; color: white; padding: 14px 24px; font-size: 20px; }
 main { padding: 20px 24px; }
 .card { display: inline-block; width: 200px; margin: 0 16px 16px 0; padding: 16px; background: white;
         border: 1px solid #d5dde8; border-radius: 6px; vertical-align: top; }
 .card a { color: #1f5fa8; font-size: 16px; }
</style></head><body>
<header>寄件门户</header>
<main>
 <p>欢迎使用。请选择要办理的业务：</p>
 <div class="card"><a id="orders" href="/orders" target="_blank">订单查询</a><p>在新窗口中查看订单。</p></div>
 <div class="card"><a id="import" href="/import" target="_blank">订单导入</a><p>导入 Excel 订单。</p></div>
 <div class="card"><a id="print" href="/print" target="_blank">面单打印</a><p>打印已下单的面单。</p></div>
</main></body></html>)"},
      {"/orders", R"(<html><head><meta charset="utf-8"><title>订单查询</title></head><body>订单</body></html>)"},
      {"/import", R"(<html><head><meta charset="utf-8"><title>订单导入</title></head><body>导入</body></html>)"},
      {"/print", R"(<html><head><meta charset="utf-8"><title>面单打印</title></head><body>打印</body></html>)"},
      {"/untitled", R"(<html><body>no title here</body></html>)"},
      {"/http-title", R"(<html><head><title>http 帮助</title></head><body>help</body></html>)"},
      {"/script-title", R"(<html><head><meta charset="utf-8"><script>document.title = '脚本标题';</script></head>
<body>set while loading</body></html>)"},
      {"/late-title", R"(<html><head><meta charset="utf-8"><title>早</title></head><body><script>
window.addEventListener('load', () => setTimeout(() => {
  document.title = '晚';
  fetch('/event?late-title-set');
}, 0));</script></body></html>)"},
      {"/big-title", R"(<html><head><script>document.title = 'x'.repeat(3000000);</script></head>
<body>big</body></html>)"},
      {"/opener", R"(<html><head><meta charset="utf-8"><title>打开者</title></head><body><script>
window.open('/orders');</script></body></html>)"},
      {"/many", R"(<html><head><script>
var opened = 0;
for (var i = 0; i < 300; i++) { if (window.open('/orders?n=' + i)) opened++; }
fetch('/event?opened=' + opened);
</script></head><body>many</body></html>)"},
      {"/dialogs", R"(<html><head><meta charset="utf-8"><script>
alert('请注意');
var answer = confirm('继续吗?');
fetch('/event?confirm=' + answer);
</script></head><body>dialogs</body></html>)"},
      {"/script-error", R"(<html><head><script>
undefinedFunction();
</script><script>fetch('/event?after-error');</script></head><body>error</body></html>)"},
      {"/mouse", R"(<html><head><title>mouse</title></head>
<body style="margin:0"><div style="width:100%;height:600px;background:#cde"></div><script>
document.addEventListener('mousedown', e => fetch('/event?mousedown=' + e.button));
document.addEventListener('dblclick', e => fetch('/event?dblclick=' + e.button));
document.addEventListener('contextmenu', e => fetch('/event?contextmenu'));
</script></body></html>)"},
      {"/form", R"(<html><head><title>form</title></head><body>posted</body></html>)"},
      {"/event", R"(ok)"},
  };
}

}  // namespace browser_testing
