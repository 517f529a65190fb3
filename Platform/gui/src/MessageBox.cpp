#include "platform/gui/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMessageBox>
#include <QString>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/CodePage.h"

namespace platform::gui {
namespace {

struct State {
  std::mutex lock;
  std::string title;
  MessageBoxHandler handler;
};

State& Shared() {
  static State state;
  return state;
}

QString ToQt(const std::string& ansi) { return QString::fromStdU16String(AnsiToUtf16(ansi)); }

QMessageBox::Icon IconOf(unsigned type) {
  switch (type & 0xF0) {
    case MB_ICONERROR: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

// The window manager draws the caption in the title bar beside its icon and
// buttons; a box narrower than that shows the caption cut ("蕨谷…手"). The
// box is made at least as wide as the caption in a bold title font, with
// room for the icon and four buttons, each about as wide as the bar is high.
// (QMessageBox sets its own fixed size from its layout's minimum, so the
// width goes in as a row of the layout.)
void WidenForCaption(QMessageBox& box) {
  auto* layout = qobject_cast<QGridLayout*>(box.layout());
  if (!layout) return;
  QFont font = box.font();
  font.setBold(true);
  const QFontMetrics metrics(font);
  const int bar = metrics.height() + 8;
  const QMargins margins = layout->contentsMargins();
  const int width = metrics.horizontalAdvance(box.windowTitle()) + 5 * bar - margins.left() - margins.right();
  layout->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), layout->rowCount(), 0, 1,
                  std::max(1, layout->columnCount()));
}

// The box as the system's own: on a box with Cancel, Escape and the close
// button answer Cancel; on a box with OK alone they answer OK; a Yes/No
// question has no such answer, so both leave it up until a button is
// pressed. (QMessageBox would make "No" the escape button.)
class Box : public QMessageBox {
 public:
  Box(const MessageBoxRequest& request, QWidget* parent)
      : QMessageBox(IconOf(request.type), ToQt(request.caption), ToQt(request.text), QMessageBox::NoButton, parent) {}
  bool escapes = true;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (!escapes && event->matches(QKeySequence::Cancel)) {
      event->accept();
      return;
    }
    QMessageBox::keyPressEvent(event);
  }
  void closeEvent(QCloseEvent* event) override {
    if (!escapes) {
      event->ignore();
      return;
    }
    QMessageBox::closeEvent(event);
  }
};

int ShowModal(QWidget* parent, const MessageBoxRequest& request) {
  Box box(request, parent);
  struct Button {
    QMessageBox::StandardButton button;
    int answer;
  };
  std::vector<Button> buttons;
  QMessageBox::StandardButton escape = QMessageBox::NoButton;
  switch (request.type & 0x0F) {
    case MB_OKCANCEL:
      buttons = {{QMessageBox::Ok, IDOK}, {QMessageBox::Cancel, IDCANCEL}};
      escape = QMessageBox::Cancel;
      break;
    case MB_YESNOCANCEL:
      buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}, {QMessageBox::Cancel, IDCANCEL}};
      escape = QMessageBox::Cancel;
      break;
    case MB_YESNO: buttons = {{QMessageBox::Yes, IDYES}, {QMessageBox::No, IDNO}}; break;
    default:
      buttons = {{QMessageBox::Ok, IDOK}};
      escape = QMessageBox::Ok;
      break;
  }
  for (const Button& b : buttons) box.addButton(b.button);
  if (escape != QMessageBox::NoButton) {
    box.setEscapeButton(box.button(escape));
  } else {
    box.escapes = false;
  }
  WidenForCaption(box);
  const auto clicked = static_cast<QMessageBox::StandardButton>(box.exec());
  for (const Button& b : buttons) {
    if (b.button == clicked) return b.answer;
  }
  // Ended without a button (its window went): the escape answer, or "No".
  for (const Button& b : buttons) {
    if (b.button == escape) return b.answer;
  }
  return IDNO;
}

}  // namespace

void SetApplicationTitle(const std::string& title) {
  std::lock_guard guard(Shared().lock);
  Shared().title = title;
}

std::string ApplicationTitle() {
  std::lock_guard guard(Shared().lock);
  return Shared().title;
}

int MessageBox(QWidget* parent, const std::string& text, const std::string& caption, unsigned type) {
  MessageBoxRequest request{text, caption, type};
  // The class library's default icons: exclamation on a box that asks only
  // for OK, the question mark on a Yes/No question.
  const unsigned buttons = type & 0x0F;
  if ((type & 0xF0) == 0 && buttons == MB_OK) request.type |= MB_ICONEXCLAMATION;
  if ((type & 0xF0) == 0 && (buttons == MB_YESNO || buttons == MB_YESNOCANCEL)) request.type |= MB_ICONQUESTION;
  MessageBoxHandler handler;
  {
    std::lock_guard guard(Shared().lock);
    handler = Shared().handler;
  }
  if (handler) return handler(request);
  return ShowModal(parent, request);
}

int AfxMessageBox(const std::string& text, unsigned type) {
  return MessageBox(QApplication::activeWindow(), text, ApplicationTitle(), type);
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard guard(Shared().lock);
  std::swap(Shared().handler, handler);
  return handler;
}

}  // namespace platform::gui
