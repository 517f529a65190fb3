#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <vector>

#include "platform/CodePage.h"
#include "platform/gui/MessageBox.h"
#include "platform/gui/StandardTexts.h"
#include "Screenshots.h"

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
  EXPECT_EQ(AfxMessageBox("q", MB_YESNO), IDYES);
  EXPECT_EQ(AfxMessageBox("q", MB_YESNOCANCEL), IDYES);
  EXPECT_EQ(AfxMessageBox("q", MB_YESNO | MB_ICONEXCLAMATION), IDYES);
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].caption, "\xB7\xE7\xCB\xD9");
  EXPECT_EQ(seen[0].text, "\xC4\xFA\xBA\xC3");
  EXPECT_EQ(seen[0].type, MB_OK | MB_ICONEXCLAMATION) << "an OK-only box carries the exclamation icon";
  EXPECT_EQ(seen[1].type, MB_YESNO | MB_ICONQUESTION);
  EXPECT_EQ(seen[2].type, MB_YESNO | MB_ICONQUESTION) << "a question without icon gets the question mark";
  EXPECT_EQ(seen[3].type, MB_YESNOCANCEL | MB_ICONQUESTION);
  EXPECT_EQ(seen[4].type, MB_YESNO | MB_ICONEXCLAMATION) << "a chosen icon stays";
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

// Escape and the close button (a close request from the window manager)
// on each set of buttons: a box with Cancel answers Cancel, a box with OK
// alone answers OK, a Yes/No question stays up until a button is pressed.
TEST_F(MessageBoxTest, EscapeAndTheCloseButtonAnswerAsTheButtonsAllow) {
  enum class Way { Escape, Close };
  struct Case {
    unsigned type;
    Way way;
    int answer;  // 0: the box stays up
  };
  const Case cases[] = {
      {MB_OK, Way::Escape, IDOK},           {MB_OK, Way::Close, IDOK},
      {MB_OKCANCEL, Way::Escape, IDCANCEL}, {MB_OKCANCEL, Way::Close, IDCANCEL},
      {MB_YESNOCANCEL, Way::Escape, IDCANCEL}, {MB_YESNOCANCEL, Way::Close, IDCANCEL},
      {MB_YESNO, Way::Escape, 0},           {MB_YESNO, Way::Close, 0},
      {MB_YESNO | MB_ICONQUESTION, Way::Escape, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.way == Way::Escape ? " Escape" : " close"));
    bool stayedUp = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      if (c.way == Way::Escape) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(box, &press);
      } else {
        box->close();
      }
      stayedUp = box->isVisible();
      // A question that stayed up is answered by its "Yes" button.
      if (stayedUp) box->button(QMessageBox::Yes)->click();
    });
    const int answer = MessageBox(nullptr, "q", ApplicationTitle(), c.type);
    if (c.answer == 0) {
      EXPECT_TRUE(stayedUp);
      EXPECT_EQ(answer, IDYES) << "only the button ends the question";
    } else {
      EXPECT_FALSE(stayedUp);
      EXPECT_EQ(answer, c.answer);
    }
  }
}

// With Qt's Chinese translations the standard buttons read as on a Chinese
// system; the screenshot is for a person to look at.
TEST_F(MessageBoxTest, StandardButtonsAreChineseOnceTheTranslationsAreInstalled) {
  ASSERT_TRUE(InstallChineseTranslations()) << "qt6-translations-l10n is installed by scripts/setup.sh";
  ASSERT_TRUE(InstallChineseTranslations()) << "a second call changes nothing";
  struct Case {
    unsigned type;
    std::vector<QString> texts;
    const char* shot;
  };
  const Case cases[] = {
      {MB_YESNO, {QString::fromUtf8("是(&Y)"), QString::fromUtf8("否(&N)")}, "messagebox-yesno"},
      {MB_OKCANCEL, {QString::fromUtf8("确定"), QString::fromUtf8("取消")}, "messagebox-okcancel"},
  };
  for (const Case& c : cases) {
    std::vector<QString> texts;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      icon = box->icon();
      for (QAbstractButton* button : box->buttons()) texts.push_back(button->text());
      EXPECT_TRUE(testing_support::SaveWindowScreenshot(*box, QString::fromUtf8(c.shot)));
      box->reject();
    });
    MessageBox(nullptr, platform::Utf8ToAnsiText("您确定要退出，重新登录吗？"), ApplicationTitle(), c.type);
    std::sort(texts.begin(), texts.end());
    std::vector<QString> expected = c.texts;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(texts, expected) << c.shot;
    if (c.type == MB_YESNO) {
      EXPECT_EQ(icon, QMessageBox::Question);
    }
  }
}

}  // namespace
