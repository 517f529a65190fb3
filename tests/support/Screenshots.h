#pragma once
// Screenshots the tests leave for a person to look at, in the build folder's
// screenshots/ (SHIPDESK_SCREENSHOT_DIR), so parallel runs of two build
// folders never overwrite each other's. A screenshot is checked before it is
// saved: a picture of nothing (empty, one colour, black) is a failure, not a
// file to look at later; a picture of a window is also checked against the
// window (its size, and its texts and icons drawn where they belong).

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QString>
#include <QTabBar>
#include <QWidget>

#include <cstdlib>
#include <vector>

namespace testing_support {

inline QString ScreenshotPath(const QString& name) {
  QDir().mkpath(QStringLiteral(SHIPDESK_SCREENSHOT_DIR));
  return QStringLiteral(SHIPDESK_SCREENSHOT_DIR "/") + name + QStringLiteral(".png");
}

// Something is drawn: the picture has a size, more than one colour, and is
// not mostly black (a window whose painting failed shows black).
inline ::testing::AssertionResult ShowsSomething(const QImage& picture) {
  if (picture.isNull() || picture.width() < 2 || picture.height() < 2)
    return ::testing::AssertionFailure() << "the picture is empty";
  QSet<QRgb> colours;
  qsizetype black = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      if (colours.size() < 64) colours.insert(pixel);
      black += qAlpha(pixel) == 255 && qGray(pixel) < 16;
    }
  }
  if (colours.size() < 2) return ::testing::AssertionFailure() << "the picture is one colour";
  const qsizetype area = qsizetype(picture.width()) * picture.height();
  if (black * 10 > area * 9) return ::testing::AssertionFailure() << "the picture is black";
  return ::testing::AssertionSuccess();
}

// Pixels of `area` that stand out from its most frequent colour (its
// background): the strokes of a text, an icon, a frame.
inline int InkIn(const QImage& picture, const QRect& area) {
  const QRect inside = area & picture.rect();
  QHash<QRgb, int> colours;
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) ++colours[picture.pixel(x, y)];
  QRgb background = 0;
  int most = 0;
  for (auto it = colours.cbegin(); it != colours.cend(); ++it)
    if (it.value() > most) most = it.value(), background = it.key();
  int ink = 0;
  for (int y = inside.top(); y <= inside.bottom(); ++y) {
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb pixel = picture.pixel(x, y);
      ink += std::abs(qRed(pixel) - qRed(background)) + std::abs(qGreen(pixel) - qGreen(background)) +
                 std::abs(qBlue(pixel) - qBlue(background)) > 96;
    }
  }
  return ink;
}

// What `window` itself shows where: every visible control with a text or an
// icon, every item of a menu or menu bar, every tab, each with what it
// shows (for failure messages), in the window's own coordinates.
inline std::vector<std::pair<QRect, QString>> ShownParts(const QWidget& window) {
  std::vector<std::pair<QRect, QString>> parts;
  auto actions = [&parts](const QWidget& owner, const QPoint& at, auto geometry) {
    for (QAction* action : owner.actions()) {
      if (!action->isVisible() || action->isSeparator() || action->text().isEmpty()) continue;
      parts.emplace_back(geometry(action).translated(at), action->text());
    }
  };
  QList<const QWidget*> widgets{&window};
  for (const QWidget* child : window.findChildren<QWidget*>()) widgets.push_back(child);
  for (const QWidget* widget : widgets) {
    if (!widget->isVisibleTo(&window) && widget != &window) continue;
    const QPoint at = widget->mapTo(&window, QPoint(0, 0));
    const QRect whole(at, widget->size());
    if (const auto* menu = qobject_cast<const QMenu*>(widget)) {
      actions(*menu, at, [menu](QAction* action) { return menu->actionGeometry(action); });
    } else if (const auto* bar = qobject_cast<const QMenuBar*>(widget)) {
      actions(*bar, at, [bar](QAction* action) { return bar->actionGeometry(action); });
    } else if (const auto* tabs = qobject_cast<const QTabBar*>(widget)) {
      for (int i = 0; i < tabs->count(); ++i)
        if (!tabs->tabText(i).isEmpty()) parts.emplace_back(tabs->tabRect(i).translated(at), tabs->tabText(i));
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
      if (!label->text().trimmed().isEmpty() || !label->pixmap().isNull()) parts.emplace_back(whole, label->text());
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
      if (!button->text().isEmpty() || !button->icon().isNull()) parts.emplace_back(whole, button->text());
    } else if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
      if (!group->title().isEmpty()) parts.emplace_back(whole, group->title());
    } else if (const auto* edit = qobject_cast<const QLineEdit*>(widget)) {
      if (!edit->text().isEmpty() && edit->echoMode() != QLineEdit::NoEcho) parts.emplace_back(whole, edit->text());
    } else if (const auto* box = qobject_cast<const QComboBox*>(widget)) {
      if (!box->currentText().isEmpty()) parts.emplace_back(whole, box->currentText());
    }
  }
  return parts;
}

// The picture is the window's own: the window's size, and ink wherever the
// window shows a text or an icon (a picture of a blank or half-painted
// window, or of another one, fails).
inline ::testing::AssertionResult ShowsWindow(const QImage& picture, const QWidget& window) {
  const qreal ratio = picture.devicePixelRatio();
  const QSize expected = window.size() * ratio;
  if (picture.size() != expected) {
    return ::testing::AssertionFailure() << "the picture is " << picture.width() << "x" << picture.height()
                                         << ", the window " << expected.width() << "x" << expected.height();
  }
  int checked = 0;
  for (const auto& [area, shows] : ShownParts(window)) {
    const QRect pixels(area.topLeft() * ratio, area.size() * ratio);
    if (pixels.isEmpty() || !picture.rect().intersects(pixels)) continue;
    ++checked;
    if (InkIn(picture, pixels) < 3) {
      return ::testing::AssertionFailure() << "nothing is drawn where the window shows \"" << shows.toStdString()
                                           << "\" (" << pixels.x() << "," << pixels.y() << " " << pixels.width()
                                           << "x" << pixels.height() << ")";
    }
  }
  if (checked == 0 && InkIn(picture, picture.rect()) < 3) return ::testing::AssertionFailure() << "the window is blank";
  return ::testing::AssertionSuccess();
}

// Checks the picture shows something, then saves it as `name`.png.
inline ::testing::AssertionResult SaveScreenshot(const QImage& picture, const QString& name) {
  ::testing::AssertionResult shows = ShowsSomething(picture);
  if (!shows) return shows << " (" << name.toStdString() << ")";
  if (!picture.save(ScreenshotPath(name))) return ::testing::AssertionFailure() << "could not save " << name.toStdString();
  return ::testing::AssertionSuccess();
}

// A picture of `window` as it is now, checked to be the window's own
// (ShowsWindow) and to show something, saved as `name`.png.
inline ::testing::AssertionResult SaveWindowScreenshot(QWidget& window, const QString& name) {
  const QImage picture = window.grab().toImage();
  ::testing::AssertionResult own = ShowsWindow(picture, window);
  if (!own) return own << " (" << name.toStdString() << ")";
  return SaveScreenshot(picture, name);
}

}  // namespace testing_support
