#pragma once
// Dialog template 312 of the login dialog and the pieces of its look: the
// amber bands of its background and the unlock picture's transparency.

#include <QColor>
#include <QPixmap>
#include <QSize>

#include <span>
#include <vector>

#include "platform/gui/DialogTemplate.h"

class QPainter;

// 242 x 166 dialog units, borderless, no caption.
inline constexpr QSize kLoginDialogUnits{242, 166};
std::span<const platform::gui::DialogItem> LoginDialogItems();

// The background from the top down: the first band reaches y = 90, each
// further one 4 pixels more, while 80 + 4n stays above the bottom; band n is
// RGB(253, min(197 + n, 255), min(40 + 2n, 255)). None at 80 pixels or less.
struct LoginBand {
  int top;
  int bottom;
  QColor color;
};
std::vector<LoginBand> LoginBands(int clientHeight);

// Client type 3 has a plain dark background; the others the bands.
void PaintLoginBackground(QPainter& painter, const QSize& client, int clientType);

// The bitmap with the colour of its pixel (10, 10) made transparent.
QPixmap WithTransparentKey(const QPixmap& bitmap);
