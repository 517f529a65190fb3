#include "Drawings.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>

#include <cmath>

namespace {

// The login dialog paints amber bands from RGB(253, 197, 40) downward; the
// pictures are drawn to sit on them.
const QColor kAmber(253, 197, 40);
const QColor kDeepAmber(242, 160, 12);
const QColor kBrown(92, 58, 8);
const QColor kFernGreen(46, 125, 50);
const QColor kSlate(52, 73, 94);
// Never used by a drawing, so it can stand for "transparent".
const QColor kTransparentKey(255, 0, 255);

const QString kTitle = QString::fromUtf8("蕨谷寄件助手");

QFont TitleFont(int pixelSize) {
  QFont font;
  font.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC")});
  font.setPixelSize(pixelSize);
  font.setBold(true);
  return font;
}

void Prepare(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
}

// A fern frond: a curved stem with paired leaflets that shrink toward a
// curled tip, fitted into `box`.
void DrawFern(QPainter& painter, const QRectF& box, const QColor& color) {
  painter.save();
  painter.translate(box.topLeft());
  painter.scale(box.width() / 100.0, box.height() / 100.0);
  const QPointF base(38, 98), control(30, 40), tip(66, 14);
  auto stemAt = [&](double t) {
    const double u = 1 - t;
    return u * u * base + 2 * u * t * control + t * t * tip;
  };
  QPainterPath stem(base);
  stem.quadTo(control, tip);
  painter.setPen(QPen(color, 4.5, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(stem);
  // The curled tip.
  painter.drawArc(QRectF(58, 8, 14, 14), 200 * 16, 250 * 16);

  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  for (int i = 0; i < 8; ++i) {
    const double t = 0.12 + i * 0.105;
    const QPointF at = stemAt(t);
    const QPointF ahead = stemAt(t + 0.01);
    const double angle = std::atan2(ahead.y() - at.y(), ahead.x() - at.x()) * 180.0 / M_PI;
    const double length = 30.0 * (1.0 - t * 0.75);
    for (const int side : {-1, 1}) {
      painter.save();
      painter.translate(at);
      painter.rotate(angle + side * 62.0);
      painter.drawEllipse(QRectF(0, -length * 0.17, length, length * 0.34));
      painter.restore();
    }
  }
  painter.restore();
}

// A round badge with the fern, the program's mark.
void DrawBadge(QPainter& painter, const QRectF& box, const QColor& ring, const QColor& fill, const QColor& fern) {
  painter.save();
  painter.setPen(QPen(ring, box.width() / 18.0));
  painter.setBrush(fill);
  painter.drawEllipse(box.adjusted(2, 2, -2, -2));
  DrawFern(painter, box.adjusted(box.width() * 0.2, box.height() * 0.16, -box.width() * 0.2, -box.height() * 0.14), fern);
  painter.restore();
}

// A closed parcel box seen from above, drawn in outline.
void DrawParcel(QPainter& painter, const QRectF& box, const QColor& line, const QColor& fill) {
  painter.save();
  const double w = box.width(), h = box.height(), x = box.left(), y = box.top();
  const QPointF top(x + w * 0.5, y), right(x + w, y + h * 0.25), middle(x + w * 0.5, y + h * 0.5),
      left(x, y + h * 0.25), bottomLeft(x, y + h * 0.75), bottom(x + w * 0.5, y + h), bottomRight(x + w, y + h * 0.75);
  painter.setPen(QPen(line, std::max(1.0, w / 14.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(fill);
  painter.drawPolygon(QPolygonF({top, right, bottomRight, bottom, bottomLeft, left}));
  painter.drawPolyline(QPolygonF({left, middle, right}));
  painter.drawLine(middle, bottom);
  // The tape across the lid.
  painter.drawLine(QPointF(x + w * 0.25, y + h * 0.125), QPointF(x + w * 0.75, y + h * 0.375));
  painter.restore();
}

}  // namespace

QImage DrawLoginBanner() {
  QImage image(380, 80, QImage::Format_RGB32);
  QPainter painter(&image);
  Prepare(painter);
  QLinearGradient sky(0, 0, 0, 80);
  sky.setColorAt(0, kDeepAmber);
  sky.setColorAt(1, kAmber);
  painter.fillRect(image.rect(), sky);
  // Soft light behind the title.
  QRadialGradient glow(QPointF(170, 30), 170);
  glow.setColorAt(0, QColor(255, 236, 170, 150));
  glow.setColorAt(1, QColor(255, 236, 170, 0));
  painter.fillRect(image.rect(), glow);
  // The bottom edge meets the dialog's first band in its own colour.
  QLinearGradient edge(0, 56, 0, 80);
  edge.setColorAt(0, QColor(253, 197, 40, 0));
  edge.setColorAt(1, kAmber);
  painter.fillRect(QRect(0, 56, 380, 24), edge);

  DrawBadge(painter, QRectF(18, 10, 60, 60), kBrown, QColor(255, 248, 225), kFernGreen);
  painter.setPen(kBrown);
  painter.setFont(TitleFont(28));
  painter.drawText(QRectF(92, 12, 220, 38), Qt::AlignLeft | Qt::AlignVCenter, kTitle);
  painter.setPen(QPen(QColor(255, 250, 235), 2));
  painter.drawLine(QPointF(94, 54), QPointF(300, 54));
  DrawParcel(painter, QRectF(312, 20, 36, 40), kBrown, QColor(255, 226, 140));
  return image;
}

QImage DrawDarkLoginBanner() {
  QImage image(231, 74, QImage::Format_RGB32);
  QPainter painter(&image);
  Prepare(painter);
  image.fill(kSlate);
  DrawBadge(painter, QRectF(10, 12, 50, 50), QColor(255, 255, 255), QColor(70, 96, 120), QColor(160, 220, 150));
  painter.setPen(Qt::white);
  painter.setFont(TitleFont(21));
  painter.drawText(QRectF(68, 12, 160, 34), Qt::AlignLeft | Qt::AlignVCenter, kTitle);
  painter.setPen(QPen(QColor(253, 197, 40), 2));
  painter.drawLine(QPointF(70, 50), QPointF(220, 50));
  return image;
}

QImage DrawUnlockPicture() {
  // Drawn with smooth edges on transparency, then laid on the amber the
  // dialog shows behind it; what stays transparent gets the key colour.
  QImage art(115, 60, QImage::Format_ARGB32_Premultiplied);
  art.fill(Qt::transparent);
  {
    QPainter painter(&art);
    Prepare(painter);
    // Shackle, open: the lock waits for the password.
    painter.setPen(QPen(kBrown, 6, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    QPainterPath shackle(QPointF(47, 30));
    shackle.lineTo(47, 17);
    shackle.arcTo(QRectF(47, 4, 24, 24), 180, -180);
    shackle.lineTo(71, 22);
    painter.drawPath(shackle);
    // Body.
    QLinearGradient body(0, 28, 0, 57);
    body.setColorAt(0, QColor(255, 214, 90));
    body.setColorAt(1, kDeepAmber);
    painter.setPen(QPen(kBrown, 2.5));
    painter.setBrush(body);
    painter.drawRoundedRect(QRectF(36, 28, 44, 29), 5, 5);
    // Keyhole.
    painter.setPen(Qt::NoPen);
    painter.setBrush(kBrown);
    painter.drawEllipse(QRectF(53.5, 35, 9, 9));
    painter.drawRect(QRectF(56.5, 42, 3, 9));
  }
  QImage image(art.size(), QImage::Format_RGB32);
  const QColor matte(253, 203, 52);
  for (int y = 0; y < art.height(); ++y) {
    for (int x = 0; x < art.width(); ++x) {
      const QColor pixel = art.pixelColor(x, y);
      if (pixel.alpha() == 0) {
        image.setPixelColor(x, y, kTransparentKey);
        continue;
      }
      const double a = pixel.alphaF();
      image.setPixelColor(x, y, QColor::fromRgbF(pixel.redF() * a + matte.redF() * (1 - a),
                                                 pixel.greenF() * a + matte.greenF() * (1 - a),
                                                 pixel.blueF() * a + matte.blueF() * (1 - a)));
    }
  }
  return image;
}

QImage DrawProgramIcon(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Prepare(painter);
  painter.scale(size / 64.0, size / 64.0);
  QLinearGradient tile(0, 0, 0, 64);
  tile.setColorAt(0, kAmber);
  tile.setColorAt(1, kDeepAmber);
  painter.setPen(QPen(kBrown, 2));
  painter.setBrush(tile);
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  DrawParcel(painter, QRectF(12, 12, 40, 44), kBrown, QColor(255, 240, 200));
  if (size >= 32) DrawFern(painter, QRectF(30, 30, 20, 24), kFernGreen);
  return image;
}
