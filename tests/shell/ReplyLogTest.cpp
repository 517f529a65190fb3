// What of a reply reaches the log: session ids masked, long replies cut.
#include <gtest/gtest.h>

#include "ReplyLog.h"

namespace {

TEST(ReplyForLog, MasksEverySessionIdAndKeepsTheRest) {
  const struct {
    const char* label;
    std::string reply;
    std::string logged;
  } cases[] = {
      {"no sid", "<response><result>false</result></response>", "<response><result>false</result></response>"},
      {"one sid", "<response><sid>0123456789abcdef</sid><remark>r</remark></response>",
       "<response><sid>***</sid><remark>r</remark></response>"},
      {"empty sid", "<sid></sid>", "<sid>***</sid>"},
      {"two sids", "<sid>A</sid>x<sid>B</sid>", "<sid>***</sid>x<sid>***</sid>"},
      {"unclosed sid hides the rest", "<r><sid>SECRET<remark>x</remark>", "<r><sid>***"},
      {"self-closed sid has no text", "<sid/><a>t</a>", "<sid/><a>t</a>"},
  };
  for (const auto& c : cases) EXPECT_EQ(ReplyForLog(c.reply), c.logged) << c.label;
}

TEST(ReplyForLog, LongRepliesAreCutWithTheirLengthNamed) {
  const std::string exact(kLoggedReplyMax, 'a');
  EXPECT_EQ(ReplyForLog(exact), exact);
  const std::string longer = "<sid>S</sid>" + std::string(5000, 'b');
  const std::string logged = ReplyForLog(longer);
  EXPECT_EQ(logged, ("<sid>***</sid>" + std::string(5000, 'b')).substr(0, kLoggedReplyMax) + "...(" +
                        std::to_string(longer.size()) + " bytes)");
  // A double-byte character across the cut is left out whole.
  const std::string chinese = std::string(kLoggedReplyMax - 1, 'c') + "\xD6\xD0" + "tail";
  EXPECT_EQ(ReplyForLog(chinese), std::string(kLoggedReplyMax - 1, 'c') + "...(" +
                                      std::to_string(chinese.size()) + " bytes)");
}

}  // namespace
