// Writes the program's bitmaps and icons as PNG files into the folder named
// on the command line; the build compiles them into the program.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include "Drawings.h"
#include "PictureWriterMain.h"
#include "WaitAnimation.h"

namespace {

bool WriteFile(const QString& path, const std::vector<std::uint8_t>& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
             static_cast<qint64>(bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
  const QStringList folders = {QStringLiteral("bitmaps"), QStringLiteral("icons"), QStringLiteral("gifs")};
  return RunPictureWriter(argc, argv, folders, [](const QDir& out) {
    bool written = DrawLoginBanner().save(out.filePath(QStringLiteral("bitmaps/334.png")));
    written &= DrawUnlockPicture().save(out.filePath(QStringLiteral("bitmaps/344.png")));
    written &= DrawDarkLoginBanner().save(out.filePath(QStringLiteral("bitmaps/359.png")));
    for (const int size : {16, 32, 48, 256})
      written &= DrawProgramIcon(size).save(out.filePath(QStringLiteral("icons/128-%1.png").arg(size)));
    written &= WriteFile(out.filePath(QStringLiteral("gifs/355.gif")), DrawWaitAnimation());
    return written;
  });
}
