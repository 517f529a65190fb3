#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/CodePage.h"
#include "platform/gui/MessageBox.h"

namespace {

using namespace platform::gui;

class MessageBoxTest : public ::testing::Test {
 protected:
  void SetUp() override { SetApplicationTitle("\xB7\xE7\xCB\xD9"); }
  void TearDown() override {
    SetMessageBoxHandler({});
    SetApplicationTitle("");
  }
};

TEST_F(MessageBoxTest, TheHandlerAnswersWithTheTitleAsCaption) {
  std::vector<MessageBoxRequest> seen;
  SetMessageBoxHandler([&](const MessageBoxRequest& r) {
    seen.push_back(r);
    return IDYES;
  });
  EXPECT_EQ(AfxMessageBox("\xC4\xFA\xBA\xC3"), IDYES);
  EXPECT_EQ(AfxMessageBox("q", MB_YESNO | MB_ICONQUESTION), IDYES);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, "\xB7\xE7\xCB\xD9");
  EXPECT_EQ(seen[0].text, "\xC4\xFA\xBA\xC3");
  EXPECT_EQ(seen[0].type, MB_OK | MB_ICONEXCLAMATION) << "an OK-only box carries the exclamation icon";
  EXPECT_EQ(seen[1].type, MB_YESNO | MB_ICONQUESTION);
}

// The real box: shown modally and answered by clicking its button.
TEST_F(MessageBoxTest, TheRealBoxShowsTheTextAndReturnsTheClickedButton) {
  QString caption, text;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    caption = box->windowTitle();
    text = box->text();
    box->button(QMessageBox::No)->click();
  });
  EXPECT_EQ(MessageBox(nullptr, "\xBD\xE2\xCB\xF8?", ApplicationTitle(), MB_YESNO), IDNO);
  EXPECT_EQ(caption.toStdU16String(), platform::AnsiToUtf16("\xB7\xE7\xCB\xD9"));
  EXPECT_EQ(text, QString::fromUtf8("\xE8\xA7\xA3\xE9\x94\x81?"));
}

}  // namespace
