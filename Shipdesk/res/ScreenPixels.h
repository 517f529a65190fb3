#pragma once
// Bitmaps kept as the pixels the screen takes, so that showing one is a copy
// with no decoder to run first (the login dialog's banner used to cost its
// start a PNG decode and a look through Qt's image plug-ins). The form: a
// 16-byte header of four 32-bit numbers in the machine's own order ("SDPX",
// width, height, QImage format: RGB32, ARGB32 or ARGB32 premultiplied), then
// the rows, 4 bytes a pixel. The build writes them for the machine it runs on.

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>

// Empty for a null image or one that has no 4-byte form here.
QByteArray ToScreenPixels(const QImage& image);

// A null image for bytes that are not exactly such a bitmap.
QImage FromScreenPixels(QByteArrayView bytes);
