#include "PictureWriterMain.h"

#include <QGuiApplication>

#include <cstdio>

int RunPictureWriter(int argc, char** argv, const QStringList& subfolders, const std::function<bool(const QDir&)>& write) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const QDir out(QString::fromLocal8Bit(argv[1]));
  for (const QString& folder : subfolders) {
    if (!out.mkpath(folder)) return 1;
  }
  return write(out) ? 0 : 1;
}
