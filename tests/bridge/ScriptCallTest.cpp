// Page functions called by the client: arguments arrive unchanged whatever
// they hold, missing functions fail quietly, throwing ones are reported.
#include "BridgeTestSupport.h"
#include "ScriptCall.h"

namespace bridge_testing {
namespace {

class ScriptCallTest : public PageBridgeTest {
 protected:
  void SetUp() override {
    PageBridgeTest::SetUp();
    // The page needs one function that keeps its arguments for later inspection and one that
    // throws; both are defined in the head, so they exist once the load is done.
    Serve("/complete", "<html><head><script>"
                       "function print_complete(ids, text, flag) { window.got = [ids, text, flag]; return 'done'; }"
                       "function broken() { throw new Error('boom'); }"
                       "</script></head><body></body></html>");
  }
};

TEST_F(ScriptCallTest, HostileArgumentsReachThePageUnchanged) {
  ASSERT_TRUE(Load(Trusted("/complete")));
  // The texts hold what would end a string literal, a script element or a template literal if
  // arguments were pasted into source code unescaped.
  const CStringArray args = {"a\"b'c\\d\ne\r\tf", "</script><script>window.hacked=1</script>${x}`",
                             Ansi("成功！ \xe2\x80\xa8 end")};
  QVariant result;
  EXPECT_EQ(InvokePageScript(m_page, m_owner.get(), "print_complete", args, &result), TRUE);
  EXPECT_EQ(result.toString(), QStringLiteral("done"));
  const QVariantList got = Eval("window.got").toList();
  ASSERT_EQ(got.size(), 3);
  // The page's texts are converted back to the ANSI code page, since args are held in it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(platform::gui::QStringToAnsi(got[i].toString()), args[i]) << i;
  // Had the script element inside the argument run, hacked would be a number.
  EXPECT_EQ(Eval("typeof window.hacked").toString(), QStringLiteral("undefined"));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ScriptCallTest, MissingFunctionFailsQuietly) {
  ASSERT_TRUE(Load(Trusted("/page")));
  // /page defines no print_complete. The call reports FALSE through its return value, and no
  // message box appears.
  EXPECT_EQ(InvokePageScript(m_page, m_owner.get(), "print_complete", {"W1", "x", "FALSE"}, nullptr), FALSE);
  // A name that is code, not a function name, runs nothing.
  EXPECT_EQ(InvokePageScript(m_page, m_owner.get(), "alert(1)", {}, nullptr), FALSE);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ScriptCallTest, ThrowingFunctionShowsTheErrorText) {
  ASSERT_TRUE(Load(Trusted("/complete")));
  // Unlike a missing function, one that throws also shows a box, with the text for
  // DISP_E_EXCEPTION.
  EXPECT_EQ(InvokePageScript(m_page, m_owner.get(), "broken", {}, nullptr), FALSE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, GetScriptErrorText(DISP_E_EXCEPTION));
  EXPECT_EQ(boxes[0].caption, platform::gui::ApplicationTitle());
}

TEST_F(ScriptCallTest, NoPageShowsTheScriptObjectMessage) {
  // Without a page the call stops with its own message instead of failing quietly.
  EXPECT_EQ(InvokePageScript(nullptr, m_owner.get(), "print_complete", {}, nullptr), FALSE);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, Ansi("函数GetJScrip调用失败！"));
}

TEST(ScriptErrorText, UnknownCodesHaveTheFallbackText) {
  // The fallback is compared letter by letter, so its spelling is part of what is tested.
  EXPECT_EQ(GetScriptErrorText(0x12345678), "FormatMessage Netive Error");
  EXPECT_NE(GetScriptErrorText(DISP_E_EXCEPTION), "FormatMessage Netive Error");
}

}  // namespace
}  // namespace bridge_testing
