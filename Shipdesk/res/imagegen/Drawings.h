#pragma once
// The program's pictures, drawn in code so that every pixel is our own.

#include <QImage>

QImage DrawLoginBanner();      // bitmap 334, 380 x 80
QImage DrawDarkLoginBanner();  // bitmap 359, 231 x 74
QImage DrawUnlockPicture();    // bitmap 344, 115 x 60; pixel (10, 10) holds the transparent colour
QImage DrawProgramIcon(int size);  // icon 128, square
