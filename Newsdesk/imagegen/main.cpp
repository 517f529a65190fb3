// Writes Newsdesk's bitmaps as PNG files into the folder named on the command
// line; the build compiles them into the library under its own prefix.

#include "PictureWriterMain.h"
#include "SkinDrawing.h"

int main(int argc, char** argv) {
  return RunPictureWriter(argc, argv, {QStringLiteral("bitmaps")}, [](const QDir& out) {
    return DrawTipSkin().save(out.filePath(QStringLiteral("bitmaps/3000.png")));
  });
}
