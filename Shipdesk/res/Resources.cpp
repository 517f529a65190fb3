#include "Resources.h"

#include <QFile>
#include <QIconEngine>
#include <QImageReader>
#include <QResource>
#include <QString>
#include <QStringList>

#include <cmath>

#include "ScreenPixels.h"
#include "StringTable.h"
#include "platform/CodePage.h"

namespace {

// Icons are PNG, which Qt reads itself. Named, and with format detection
// off, the reader goes straight to that reader; otherwise Qt first loads
// every image-format plugin to ask whether one wants the file.
QPixmap ReadPng(const QString& file) {
  QImageReader reader(file, "png");
  reader.setAutoDetectImageFormat(false);
  return QPixmap::fromImage(reader.read());
}

// The program icon in its sizes, read when a size is first asked for. The
// login dialog sets it as its window icon before it shows; a window system
// that never draws window icons (offscreen) then never pays for reading the
// larger sizes. Everything is answered by the icon the files make, as if
// they had been added to it directly.
class PngFilesIconEngine : public QIconEngine {
 public:
  explicit PngFilesIconEngine(QStringList files) : m_files(std::move(files)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Icon().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().actualSize(size, mode, state);
  }
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Icon().pixmap(size, 1.0, mode, state);
  }
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    const QSize logical(static_cast<int>(std::lround(size.width() / scale)),
                        static_cast<int>(std::lround(size.height() / scale)));
    return Icon().pixmap(logical, scale, mode, state);
  }
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override {
    Icon().addPixmap(pixmap, mode, state);
  }
  void addFile(const QString& file, const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    Icon().addFile(file, size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
    return Icon().availableSizes(mode, state);
  }
  bool isNull() override { return m_read ? m_icon.isNull() : m_files.isEmpty(); }
  QString key() const override { return QStringLiteral("ShipdeskPngFiles"); }
  QIconEngine* clone() const override { return new PngFilesIconEngine(*this); }

 private:
  QIcon& Icon() {
    if (!m_read) {
      for (const QString& file : m_files) m_icon.addPixmap(ReadPng(file));
      m_read = true;
    }
    return m_icon;
  }

  QStringList m_files;
  bool m_read = false;
  QIcon m_icon;
};

}  // namespace

QPixmap LoadBitmap(int id) {
  const QResource resource(QStringLiteral(":/bitmaps/%1.pixels").arg(id));
  if (!resource.isValid()) return {};
  return QPixmap::fromImage(FromScreenPixels(resource.uncompressedData()));
}

QIcon LoadIcon(int id) {
  QStringList files;
  for (const int size : {16, 32, 48, 256}) {
    const QString file = QStringLiteral(":/icons/%1-%2.png").arg(id).arg(size);
    if (QFile::exists(file)) files.append(file);
  }
  return files.isEmpty() ? QIcon() : QIcon(new PngFilesIconEngine(std::move(files)));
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
