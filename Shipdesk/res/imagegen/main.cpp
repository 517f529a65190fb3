// Writes the program's bitmaps and icons into the folder named on the command
// line; the build compiles them into the program. Bitmaps go in as screen
// pixels (ScreenPixels.h) and, for people and tests to look at, as PNG too.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include "Drawings.h"
#include "PictureWriterMain.h"
#include "ScreenPixels.h"
#include "WaitAnimation.h"

namespace {

bool WriteFile(const QString& path, const char* bytes, qsizetype size) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes, size) == size;
}

bool WriteBitmap(const QDir& out, int id, const QImage& image) {
  const QByteArray pixels = ToScreenPixels(image);
  return !pixels.isEmpty() && image.save(out.filePath(QStringLiteral("bitmaps/%1.png").arg(id))) &&
         WriteFile(out.filePath(QStringLiteral("bitmaps/%1.pixels").arg(id)), pixels.constData(), pixels.size());
}

}  // namespace

int main(int argc, char** argv) {
  const QStringList folders = {QStringLiteral("bitmaps"), QStringLiteral("icons"), QStringLiteral("gifs")};
  return RunPictureWriter(argc, argv, folders, [](const QDir& out) {
    bool written = WriteBitmap(out, 334, DrawLoginBanner());
    written &= WriteBitmap(out, 344, DrawUnlockPicture());
    written &= WriteBitmap(out, 359, DrawDarkLoginBanner());
    for (const int size : {16, 32, 48, 256})
      written &= DrawProgramIcon(size).save(out.filePath(QStringLiteral("icons/128-%1.png").arg(size)));
    const std::vector<std::uint8_t> gif = DrawWaitAnimation();
    written &= WriteFile(out.filePath(QStringLiteral("gifs/355.gif")), reinterpret_cast<const char*>(gif.data()),
                         static_cast<qsizetype>(gif.size()));
    return written;
  });
}
