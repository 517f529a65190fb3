// The exported interface and the tip queue: id format, class paths, refused
// messages, and a click on the tip that hands over exactly the shown message.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "CppSQLite3.h"
#include "NewsInterface.h"
#include "NewsItem.h"
#include "NewsManager.h"
#include "NewsModule.h"
#include "NewsStore.h"
#include "PumpEvents.h"
#include "WorkFolder.h"

namespace {

// The 32 characters are one field of 8, two of 4 and eight of 2, each right-aligned in upper-case
// hex without leading zeros. 0x00ABCDEF gives two blanks and "ABCDEF", 0x1 gives three blanks and
// "1", and the byte 0x0A gives " A".
TEST(NewsId, FieldsArePaddedWithBlanksToThirtyTwoCharacters) {
  const std::uint8_t data4[8] = {0x0A, 0xBC, 0, 0xFF, 1, 2, 3, 0x10};
  const std::string id = CNewsInterface::FormatNewsId(0x00ABCDEF, 0x1, 0xBEEF, data4);
  EXPECT_EQ(id, "  ABCDEF   1BEEF ABC 0FF 1 2 310");
  EXPECT_EQ(id.size(), 32u);
}

struct SplitCase {
  const char* path;
  std::vector<std::string> pieces;
};

// A segment counts once its separator is seen, so "news/notice" yields "news" alone and "plain"
// yields nothing. Empty segments are dropped, and the blanks before "a" do not reach the piece.
TEST(ClassPath, SplitCountsOnlySegmentsFollowedBySeparator) {
  const SplitCase cases[] = {{"aaa/bbb/ccc/ddd/", {"aaa", "bbb", "ccc", "ddd"}},
                             {"/a//b/", {"a", "b"}},
                             {"news/notice", {"news"}},
                             {"news/notice/", {"news", "notice"}},
                             {"plain", {}},
                             {"///", {}},
                             {"  a/b/ \t", {"a", "b"}},
                             {"", {}}};
  for (const SplitCase& c : cases) {
    // The old entry shows that the split replaces what the vector held, even when the path yields
    // no pieces.
    std::vector<std::string> pieces{"stale"};
    CNewsManager::SplitClassPath(c.path, '/', pieces);
    EXPECT_EQ(pieces, c.pieces) << c.path;
  }
}

// The host's main frame: records what newsdesk::WM_SHOW_MESSAGE lends it.
class Owner : public platform::gui::MessageTarget {
 public:
  // lParam carries a pointer to an item that belongs to the sender, so the title is copied out
  // here and the pointer is not kept.
  platform::gui::LRESULT WindowProc(unsigned message, platform::gui::WPARAM, platform::gui::LPARAM lParam) override {
    if (message == newsdesk::WM_SHOW_MESSAGE) titles.push_back(reinterpret_cast<const CNewsItem*>(lParam)->GetTitle());
    // Runs inside the hand-over, before the sender gets its answer, so a test can act while the
    // message is still being delivered.
    if (onShow) onShow();
    return 0;
  }
  std::vector<std::string> titles;
  std::function<void()> onShow;
};

class Interface : public ::testing::Test {
 protected:
  // GetInstance() makes a new object when there is none, so this also works after a test that
  // deleted the singleton itself. The interface goes before the fixture's owner and folder, which
  // it was given in Init().
  void TearDown() override { delete CNewsInterface::GetInstance(); }
  // A failed ASSERT in a helper leaves the helper only; the test body goes on. Calling it again
  // after a delete opens the same file for the same account.
  void Init() {
    ASSERT_EQ(CNewsInterface::GetInstance()->InitNewsInterface((folder.path() / "news.db").c_str(), "alice", &owner),
              1);
  }
  // Answers what AddNews answers: 1 when the message is taken, 0 when it is refused. The defaults
  // describe a dialog message, which needs no address.
  int Add(const char* title, const char* classPath = "a/b/", const char* reader = "dialog", const char* url = "") {
    return CNewsInterface::GetInstance()->AddNews(1, title, "content", reader, url, classPath, "2026-12-17 10:00:00");
  }
  CMiniNewsWnd& Tip() { return newsdesk::TipQueue()->TipWindow(); }
  // The effect of the click comes through the event loop, so callers pump until they see it
  // instead of checking right after the release.
  void ClickTip(int item) {
    const QPoint at = Tip().Items()[item].rect.center();
    QTest::mousePress(&Tip(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(&Tip(), Qt::LeftButton, {}, at);
  }
  testing_support::WorkFolder folder;
  Owner owner;
};

TEST_F(Interface, CallsBeforeInitAnswerZeroAndTheSingletonIsCleared) {
  CNewsInterface* first = CNewsInterface::GetInstance();
  EXPECT_EQ(first, CNewsInterface::GetInstance());
  EXPECT_EQ(Add("t"), 0);
  EXPECT_EQ(first->HideNewsTip(), 0);
  EXPECT_EQ(first->ShowRecord(), 0);
  // These two answer nothing; they only have to be harmless while there is no store and no tip
  // window.
  first->ShowNewsTip();
  first->SetUser("x");
  delete first;
  EXPECT_NE(CNewsInterface::GetInstance(), nullptr);
}

TEST_F(Interface, RefusedMessagesChangeNothing) {
  Init();
  CNewsInterface* news = CNewsInterface::GetInstance();
  // A null title, a null time and a message whose texts are all empty are refused before anything
  // reaches the queue.
  EXPECT_EQ(news->AddNews(1, nullptr, "c", "dialog", "", "a/", "t"), 0);
  EXPECT_EQ(news->AddNews(1, "t", "c", "dialog", "", "a/", nullptr), 0);
  EXPECT_EQ(news->AddNews(1, "", "", "", "", "", ""), 0);
  // A "web" message needs an address. The word is compared with its case: "Web" below is not that
  // kind and passes without one.
  EXPECT_EQ(Add("t", "a/", "web", ""), 0);
  EXPECT_EQ(newsdesk::TipQueue()->GetCount(), 0);
  EXPECT_EQ(Add("t", "a/", "Web", ""), 1);
  EXPECT_EQ(Add("u", "a/", "web", "http://127.0.0.1/"), 1);
  EXPECT_EQ(newsdesk::TipQueue()->GetCount(), 2);
}

TEST_F(Interface, SecondInitMakesNoSecondSetOfWindows) {
  Init();
  CNewsManager* queue = newsdesk::TipQueue();
  // Answers 1 again, as Init() asserts, but must leave the existing queue in place.
  Init();
  EXPECT_EQ(newsdesk::TipQueue(), queue);
}

TEST_F(Interface, FirstMessageShowsAtOnceAndTheCaptionIsTheLastPiece) {
  Init();
  ASSERT_EQ(Add("first", "news/notice/"), 1);
  EXPECT_TRUE(Tip().isVisible());
  EXPECT_EQ(Tip().windowTitle(), QStringLiteral("notice"));
  // The second message waits in the queue; the tip goes on showing the first. Items()[2] holds the
  // title text.
  ASSERT_EQ(Add("second", "plain"), 1);
  EXPECT_EQ(Tip().Items()[2].text, "first");
  // Answers 1 when it hid a visible tip and 0 when the tip was hidden already.
  EXPECT_EQ(CNewsInterface::GetInstance()->HideNewsTip(), 1);
  EXPECT_EQ(CNewsInterface::GetInstance()->HideNewsTip(), 0);
  CNewsInterface::GetInstance()->ShowNewsTip();
  EXPECT_TRUE(Tip().isVisible());
}

TEST_F(Interface, ClickHandsOverTheShownMessageMarksItReadAndShowsTheNext) {
  Init();
  Add("first", "a/");
  Add("second", "x/y/");
  ClickTip(MININEWS_ITEM::Title);
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !owner.titles.empty(); }));
  EXPECT_EQ(owner.titles, std::vector<std::string>{"first"});
  EXPECT_EQ(newsdesk::TipQueue()->GetCount(), 1);
  EXPECT_TRUE(Tip().isVisible());
  EXPECT_EQ(Tip().Items()[2].text, "second");
  EXPECT_EQ(Tip().windowTitle(), QStringLiteral("y"));
  // Close marks read without handing over.
  ClickTip(MININEWS_ITEM::Close);
  ASSERT_TRUE(testing_support::PumpUntil([&] { return newsdesk::TipQueue()->GetCount() == 0; }));
  EXPECT_EQ(owner.titles.size(), 1u);
  // A separate list filled from the store: it is empty only if both messages were marked read
  // there as well, not just taken off the tip queue.
  CNewsManager unread;
  newsdesk::Store()->LoadUnread(&unread);
  EXPECT_EQ(unread.GetCount(), 0);
}

TEST_F(Interface, NestedClickDuringTheHandOverMarksNothingElseRead) {
  Init();
  Add("first", "a/");
  Add("second", "a/");
  // The owner runs a nested event loop in which a second click arrives.
  owner.onShow = [&] {
    owner.onShow = nullptr;
    // Posted, not sent, so it is handled by the nested loop of the next line, while "first" is
    // still being handed over.
    platform::gui::PostMessage(&Tip(), WM_MININEWS_CLICK, MININEWS_ITEM::Title);
    QTest::qWait(50);
  };
  ClickTip(MININEWS_ITEM::Title);
  ASSERT_TRUE(testing_support::PumpUntil([&] { return !owner.titles.empty(); }));
  // Gives a late click time to do damage before the queue is checked.
  QTest::qWait(50);
  EXPECT_EQ(owner.titles, std::vector<std::string>{"first"});
  ASSERT_EQ(newsdesk::TipQueue()->GetCount(), 1);
  EXPECT_EQ(newsdesk::TipQueue()->GetAt(0)->GetTitle(), "second");
}

TEST_F(Interface, UnreadMessagesOfTheAccountComeBackAtTheNextStart) {
  Init();
  Add("kept", "a/");
  // Ends the first run. The next Init() has to find the message in the file, as nothing else
  // survives the delete.
  delete CNewsInterface::GetInstance();
  Init();
  ASSERT_EQ(newsdesk::TipQueue()->GetCount(), 1);
  EXPECT_EQ(Tip().Items()[2].text, "kept");
  EXPECT_EQ(CNewsInterface::GetInstance()->ShowRecord(), 1);
  EXPECT_EQ(newsdesk::Store()->RecordManager().GetCount(), 1);
}

TEST_F(Interface, UnreadMessagesOfAFileLockedAtStartShowOnceItIsFree) {
  Init();
  Add("kept", "a/");
  delete CNewsInterface::GetInstance();
  CppSQLite3DB other;
  other.Open((folder.path() / "news.db").string());
  // The exclusive lock keeps the store from reading the file, yet Init() still has to answer 1.
  other.Exec("begin exclusive");
  Init();
  // Shortens the wait before the first retry, so the load follows soon after the lock is released.
  newsdesk::Store()->SetRetryFirstMs(10);
  EXPECT_EQ(newsdesk::TipQueue()->GetCount(), 0);
  EXPECT_FALSE(Tip().isVisible());
  other.Exec("commit");
  ASSERT_TRUE(testing_support::PumpUntil([&] { return Tip().isVisible(); }));
  // Exactly one: the retries must not put the same message into the queue twice.
  ASSERT_EQ(newsdesk::TipQueue()->GetCount(), 1);
  EXPECT_EQ(Tip().Items()[2].text, "kept");
}

}  // namespace
