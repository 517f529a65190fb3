#include "Resources.h"

#include <QFile>
#include <QImageReader>
#include <QString>

#include "StringTable.h"
#include "platform/CodePage.h"

namespace {

// Our resources are all PNG, which Qt reads itself. Named, and with format
// detection off, the reader goes straight to that reader; otherwise Qt first
// loads every image-format plugin to ask whether one wants the file, which
// costs the login dialog a good part of its start.
QPixmap ReadPng(const QString& file) {
  QImageReader reader(file, "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

}  // namespace

QPixmap LoadBitmap(int id) { return ReadPng(QStringLiteral(":/bitmaps/%1.png").arg(id)); }

QIcon LoadIcon(int id) {
  QIcon icon;
  for (const int size : {16, 32, 48, 256}) {
    const QString file = QStringLiteral(":/icons/%1-%2.png").arg(id).arg(size);
    if (!QFile::exists(file)) continue;
    icon.addPixmap(ReadPng(file));
  }
  return icon;
}

QByteArray LoadGif(int id) {
  QFile file(QStringLiteral(":/gifs/%1.gif").arg(id));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

CString LoadStringResource(int id) {
  switch (id) {
    case IDS_PRODUCT_TITLE:
    case AFX_IDS_APP_TITLE: return platform::Utf8ToAnsiText(kProductTitle);
    default: return {};
  }
}
