#include "platform/gui/DialogUnits.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cstdint>
#include <cstdlib>

namespace platform::gui {

QStringList DialogFontFamilies() {
  return {QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Sans Serif")};
}

void UseDialogFacesEverywhere() {
  QFont font = QApplication::font();
  font.setFamilies(DialogFontFamilies());
  QApplication::setFont(font);
}

QFont DialogFont(int pointSize) {
  QFont font;
  font.setFamilies(DialogFontFamilies());
  // Windows picks the cell height from the points at the screen's dpi
  // (lfHeight = -MulDiv(points, dpi, 72)); the pixel size keeps that exact.
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int dpi = screen ? static_cast<int>(screen->logicalDotsPerInchY() + 0.5) : 96;
  font.setPixelSize(MulDiv(pointSize, dpi, 72));
  return font;
}

DialogBaseUnits GetDialogBaseUnits(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
  const std::int64_t half = std::llabs(denominator) / 2;
  // Round half away from zero, whatever the signs.
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
  return static_cast<int>(negative ? -magnitude : magnitude);
}

QRect MapDialogRect(const QRect& dialogUnits, const DialogBaseUnits& base) {
  return {MulDiv(dialogUnits.x(), base.cx, 4), MulDiv(dialogUnits.y(), base.cy, 8),
          MulDiv(dialogUnits.width(), base.cx, 4), MulDiv(dialogUnits.height(), base.cy, 8)};
}

QSize MapDialogSize(const QSize& dialogUnits, const DialogBaseUnits& base) {
  return {MulDiv(dialogUnits.width(), base.cx, 4), MulDiv(dialogUnits.height(), base.cy, 8)};
}

}  // namespace platform::gui
