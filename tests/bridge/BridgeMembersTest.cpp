// The members' own rules, apart from the page channel.
#include <gtest/gtest.h>

#include <cstring>

#include "BridgeMembers.h"

namespace {

// One row of the size table: the text handed in, then the name and the two measures expected from
// it.
struct SizeCase {
  const char* size;
  const char* tname;
  float width;
  float height;
};

TEST(LabelSize, SplitsTheFirstEightBytesAtTheStar) {
  // Only the name is cut to eight bytes as written, so "4.00*6.00" keeps "4.00*6.0" and still
  // measures 4 by 6. Leading stars are skipped, yet a doubled star between the numbers gives
  // height 0, and text that is no number counts as 0.
  const SizeCase cases[] = {
      {"100*150", "100*150", 100, 150},   {"4.00*6.00", "4.00*6.0", 4, 6},  {"", "", 0, 0},
      {"100", "100", 100, 0},             {"100**150", "100**150", 100, 0}, {"**4*6", "**4*6", 4, 6},
      {"abc*def", "abc*def", 0, 0},       {" 7*8", " 7*8", 7, 8},           {"****", "****", 0, 0},
      {"10*20*30*40", "10*20*30", 10, 20}};
  for (const SizeCase& c : cases) {
    const ORDER_PRINT_INFO job = bridge::MakeOrderPrintInfo("W1@W2", c.size);
    EXPECT_EQ(job.orderIds, "W1@W2");
    EXPECT_EQ(job.tname, c.tname) << c.size;
    EXPECT_FLOAT_EQ(job.width, c.width) << c.size;
    EXPECT_FLOAT_EQ(job.height, c.height) << c.size;
  }
}

TEST(TabView, NavigatesToWhatFollowsTheFirstBar) {
  EXPECT_EQ(bridge::TabViewAddress("title|http://x/a").value(), "http://x/a");
  // Later bars stay in the address, and the scheme matches in either case but is returned as
  // written.
  EXPECT_EQ(bridge::TabViewAddress("a|HTTPS://x/b|c").value(), "HTTPS://x/b|c");
  // Only web addresses open in a tab.
  for (const char* refused : {"|", "t|file:///etc/passwd", "t|javascript:alert(1)", "t|data:text/html,x", "t|/relative",
                              "t|ftp://x/", "t|shipdesk-bridge:/x", "a|http:javascript:alert(1)", "a|http:/x/a",
                              "a|https:x.example/a", "a|http:", "a|https://"}) {
    EXPECT_FALSE(bridge::TabViewAddress(refused)) << refused;
  }
  // Without a bar there is no address, even if the whole text is one.
  EXPECT_FALSE(bridge::TabViewAddress("http://x/a"));
  EXPECT_FALSE(bridge::TabViewAddress(""));
}

TEST(PrintDirect, NamesUpTo31BytesAreCopiedLongerOnesRefused) {
  const CString name31(31, 'n');
  PRINT_DIRECT_INFO* info = bridge::MakePrintDirectInfo(name31, "doc", CString("v\0w", 3));
  ASSERT_NE(info, nullptr);
  EXPECT_STREQ(info->tname, name31.c_str());
  EXPECT_STREQ(info->docname, "doc");
  // Four bytes are compared because a string comparison would stop at the inner zero; the fourth
  // is the terminator after the value.
  EXPECT_EQ(std::memcmp(info->value, "v\0w\0", 4), 0);
  FreePrintDirectInfo(info);

  // Each name is held to the limit by itself.
  EXPECT_EQ(bridge::MakePrintDirectInfo(CString(32, 'n'), "doc", "v"), nullptr);
  EXPECT_EQ(bridge::MakePrintDirectInfo("t", CString(32, 'n'), "v"), nullptr);
}

TEST(PrintLogName, RefusesWhatCouldLeaveTheFolder) {
  for (const char* good : {"A", "B", "..", "订单", "a.b", ""}) EXPECT_TRUE(bridge::IsPrintLogName(good)) << good;
  for (const char* bad : {"a\\b", "../x", "c:", "/etc/x"}) EXPECT_FALSE(bridge::IsPrintLogName(bad)) << bad;
  // The explicit length carries the zero byte into the name; the bare literal would arrive as "a".
  EXPECT_FALSE(bridge::IsPrintLogName(CString("a\0b", 3)));
}

}  // namespace
