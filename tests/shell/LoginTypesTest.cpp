// The login-type list: parsing rules, the title/name translation and the
// combo box's prefix search.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <memory>

#include "ComboBoxSearch.h"
#include "LoginTypes.h"
#include "ShellTestSupport.h"
#include "TestLoginDlg.h"

namespace {

using shelltest::Ansi;

struct Parsed {
  bool result;
  std::vector<std::pair<std::string, std::string>> entries;  // title, name
};

Parsed Parse(const std::string& xml) {
  std::vector<LOGIN_TYPE_INFO*> types;
  Parsed parsed{ParseLoginTypeXml(xml.c_str(), types), {}};
  for (LOGIN_TYPE_INFO* type : types) {
    parsed.entries.emplace_back(type->title, type->name);
    delete type;
  }
  return parsed;
}

TEST(ParseLoginTypeXml, TakesTheFirstTypeAndEveryLaterSiblingWithBothAttributes) {
  const struct {
    const char* label;
    std::string xml;
    bool result;
    std::vector<std::pair<std::string, std::string>> entries;
  } cases[] = {
      {"plain list", "<types><type title=\"A\" name=\"a\"/><type title=\"B\" name=\"b\"/></types>", true,
       {{"A", "a"}, {"B", "b"}}},
      {"comment and other element before the first type are skipped",
       "<types><!-- x --><kind title=\"K\" name=\"k\"/><type title=\"A\" name=\"a\"/></types>", true, {{"A", "a"}}},
      {"later elements of any name count", "<types><type title=\"A\" name=\"a\"/><kind title=\"K\" name=\"k\"/></types>",
       true, {{"A", "a"}, {"K", "k"}}},
      {"entries lacking an attribute are skipped",
       "<types><type title=\"A\"/><type name=\"b\"/><type title=\"C\" name=\"c\"/></types>", true, {{"C", "c"}}},
      {"no types element", "<list><type title=\"A\" name=\"a\"/></list>", true, {}},
      {"types without type", "<types><kind title=\"A\" name=\"a\"/></types>", false, {}},
      {"empty text", "", true, {}},
      {"code-page titles", "<types><type title=\"" + Ansi("网点客户") + "\" name=\"wd\"/></types>", true,
       {{Ansi("网点客户"), "wd"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Parsed parsed = Parse(c.xml);
    EXPECT_EQ(parsed.result, c.result);
    EXPECT_EQ(parsed.entries, c.entries);
  }
}

TEST(ParseLoginTypeXml, LongTitlesAreCutAtACharacterAndLongNamesSkipped) {
  const std::string longTitle = "x" + Ansi("客户") + std::string(29, '.') + Ansi("客户客户客户客户客户客户客户客户");
  const std::string name63(63, 'n');
  const Parsed parsed = Parse("<types><type title=\"" + longTitle + "\" name=\"" + name63 + "\"/><type title=\"T\" name=\"" +
                              std::string(64, 'n') + "\"/></types>");
  ASSERT_EQ(parsed.entries.size(), 1u) << "a name of 64 bytes does not fit";
  EXPECT_EQ(parsed.entries[0].second, name63);
  const std::string& title = parsed.entries[0].first;
  EXPECT_EQ(title.size(), 62u) << "the two-byte character at bytes 62-63 does not fit in 63";
  EXPECT_EQ(title, longTitle.substr(0, 62));
}

TEST(LoginTypeTranslation, FirstExactMatchEitherWay) {
  shelltest::TestLoginDlg dialog;
  dialog.AddLoginType("Normal", "n1");
  dialog.AddLoginType("Normal", "n2");
  dialog.AddLoginType("Other", "o");
  EXPECT_EQ(dialog.GetLoginTypeName("Normal"), "n1") << "duplicate titles: the first record";
  EXPECT_EQ(dialog.GetLoginTypeName("normal"), "");
  EXPECT_EQ(dialog.GetLoginTypeName("Norm"), "");
  EXPECT_EQ(dialog.GetLoginTypeName(""), "");
  EXPECT_EQ(dialog.GetLoginTypeTitle("o"), "Other");
  EXPECT_EQ(dialog.GetLoginTypeTitle("n2"), "Normal");
  EXPECT_EQ(dialog.GetLoginTypeTitle(""), "");
  EXPECT_EQ(dialog.GetLoginTypeTitle("x"), "");
}

TEST(SelectStringFrom, SearchesAfterTheStartWrapsAndMatchesPrefixesWithoutCase) {
  const struct {
    std::vector<const char*> items;
    int startAfter;
    const char* prefix;
    int selected;
  } cases[] = {
      {{"Ab", "A"}, 0, "A", 1},         // starts after entry 0
      {{"X", "Abc", "A"}, 0, "A", 1},   // the first prefix match after the start
      {{"Abc", "X"}, 0, "a", 0},        // wraps to the first entry; case ignored
      {{"Abc", "X"}, 0, "Q", -1},       // no match: selection unchanged
      {{"A", "B"}, -1, "A", 0},
  };
  for (const auto& c : cases) {
    QComboBox combo;
    for (const char* item : c.items) combo.addItem(item);
    combo.setCurrentIndex(-1);
    EXPECT_EQ(SelectStringFrom(combo, c.startAfter, c.prefix), c.selected) << c.prefix;
    EXPECT_EQ(combo.currentIndex(), c.selected);
  }
  QComboBox empty;
  EXPECT_EQ(SelectStringFrom(empty, 0, "A"), -1);
}

}  // namespace
