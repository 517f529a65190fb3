#pragma once
// Dialog templates give positions and sizes in dialog units, so a dialog keeps
// its proportions with any font. The Windows rule: x and widths are
// multiplied by the base width / 4, y and heights by the base height / 8,
// rounded as MulDiv rounds; the base units are those of the template's font.

#include <QFont>
#include <QRect>
#include <QStringList>

namespace platform::gui {

struct DialogBaseUnits {
  int cx = 0;  // average width of the Latin letters, in pixels
  int cy = 0;  // character cell height, in pixels
};

// The font of the templates (DS_SETFONT with "MS Shell Dlg" at `pointSize`):
// a sans-serif face that holds the Chinese texts. At 8 points on a 96 dpi
// screen it gives the 6 x 13 base units the shell dialog font gives on Windows.
QFont DialogFont(int pointSize = 8);

// The faces DialogFont asks for, first choice first.
QStringList DialogFontFamilies();

// Gives the application's font the dialogs' faces, at its own size: Windows
// draws every window's text in the shell dialog face, and one font then
// serves the whole program.
void UseDialogFacesEverywhere();

// As GdiGetCharDimensions: cx is the width of "A".."Z" "a".."z" / 26, halved
// with rounding; cy the font's height.
DialogBaseUnits GetDialogBaseUnits(const QFont& font);

// number * numerator / denominator, rounded half away from zero; -1 for a zero
// denominator, as the Windows call answers.
int MulDiv(int number, int numerator, int denominator);

// Position and size of a template rectangle (x, y, width, height in dialog
// units) in pixels.
QRect MapDialogRect(const QRect& dialogUnits, const DialogBaseUnits& base);
QSize MapDialogSize(const QSize& dialogUnits, const DialogBaseUnits& base);

}  // namespace platform::gui
