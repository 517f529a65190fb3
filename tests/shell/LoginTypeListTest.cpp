// The login-type list from the simulator into the combo box, with the saved
// type preselected.
#include <map>

#include "OptionCtrl.h"
#include "ShellTestSupport.h"
#include "TestLoginDlg.h"

namespace {

using shelltest::Ansi;

constexpr char kTypesPath[] = "/cus_order/login_types.php";

class LoginTypeListTest : public shelltest::SimulatedServicesTest {
 protected:
  void SetUp() override {
    SimulatedServicesTest::SetUp();
    COptionDataTestAccess::SetLoginTypeUrl((sim->BaseUrl() + kTypesPath).c_str());
  }
  static std::vector<std::string> Titles(const CLoginDlg& dialog) {
    std::vector<std::string> titles;
    for (int i = 0; i < dialog.m_comboLoginType.count(); ++i) {
      titles.push_back(platform::Utf16ToAnsi(dialog.m_comboLoginType.itemText(i).toStdU16String()));
    }
    return titles;
  }
};

TEST_F(LoginTypeListTest, ListsTheServiceTypesInOrderAndSendsTheKeyDigest) {
  shelltest::TestLoginDlg dialog;
  dialog.LoadLoginTypes();
  EXPECT_EQ(Titles(dialog), (std::vector<std::string>{Ansi("普通客户"), Ansi("网点客户"), Ansi("大客户")}));
  EXPECT_EQ(dialog.m_comboLoginType.currentIndex(), 0) << "nothing saved: the first entry";
  const auto requests = sim->Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "key=" + shelltest::Md5Hex(shelltest::kClientKey));
  EXPECT_EQ(dialog.GetLoginTypeName(Ansi("网点客户")), "wd");
}

TEST_F(LoginTypeListTest, SavedTypeIsPreselectedByThePrefixSearch) {
  const struct {
    const char* label;
    const char* saved;
    const char* list;
    int selected;
  } cases[] = {
      {"saved type", "wd", nullptr, 1},
      {"unknown saved type: the first entry", "gone", nullptr, 0},
      {"search starts at the second entry", "a",
       "<types><type title=\"A\" name=\"a\"/><type title=\"X\" name=\"x\"/><type title=\"ab\" name=\"b\"/></types>", 2},
      {"title that is a prefix of an earlier one", "s",
       "<types><type title=\"Short\" name=\"l\"/><type title=\"Sh\" name=\"s\"/></types>", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    sim->Reset();
    if (c.list) {
      ASSERT_TRUE(sim->Script(kTypesPath, "reply", c.list));
    }
    COptionCtrl().SetLoginTypeName(c.saved);
    shelltest::TestLoginDlg dialog;
    dialog.LoadLoginTypes();
    EXPECT_EQ(dialog.m_comboLoginType.currentIndex(), c.selected);
  }
}

TEST_F(LoginTypeListTest, NoReplyOrUnusableListLeavesTheBoxEmpty) {
  const struct {
    const char* mode;
    const char* body;
    std::map<std::string, std::string> extra;
  } cases[] = {
      {"status", "", {{"status", "404"}}},
      {"reply", "<types/>", {}},
      {"reply", "<types><kind title=\"A\" name=\"a\"/></types>", {}},
      {"silent", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    ASSERT_TRUE(sim->Script(kTypesPath, c.mode, c.body, c.extra));
    shelltest::TestLoginDlg dialog;
    dialog.LoadLoginTypes();
    EXPECT_EQ(dialog.m_comboLoginType.count(), 0);
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(LoginTypeListTest, WithoutTheClientKeyNothingIsRequested) {
  WriteProvisioning(shelltest::kRc4Key, "");
  COptionDataTestAccess::SetLoginTypeUrl((sim->BaseUrl() + kTypesPath).c_str());
  shelltest::TestLoginDlg dialog;
  dialog.LoadLoginTypes();
  EXPECT_EQ(dialog.m_comboLoginType.count(), 0);
  EXPECT_TRUE(sim->Requests().empty());
  ASSERT_EQ(LogLines().size(), 1u);
  EXPECT_TRUE(LogLines()[0].starts_with("ER "));
}

}  // namespace
