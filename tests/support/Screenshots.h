#pragma once
// Screenshots the tests leave for a person to look at, in the build folder's
// screenshots/ (SHIPDESK_SCREENSHOT_DIR), so parallel runs of two build
// folders never overwrite each other's. A screenshot is checked before it is
// saved: a picture of nothing (empty, one colour, black) is a failure, not a
// file to look at later.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QSet>
#include <QString>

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

// Checks the picture shows something, then saves it as `name`.png.
inline ::testing::AssertionResult SaveScreenshot(const QImage& picture, const QString& name) {
  ::testing::AssertionResult shows = ShowsSomething(picture);
  if (!shows) return shows << " (" << name.toStdString() << ")";
  if (!picture.save(ScreenshotPath(name))) return ::testing::AssertionFailure() << "could not save " << name.toStdString();
  return ::testing::AssertionSuccess();
}

}  // namespace testing_support
