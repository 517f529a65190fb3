#include "ScreenPixels.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'S', 'D', 'P', 'X'};
constexpr qsizetype kHeaderBytes = 16;
constexpr std::uint32_t kMaxSide = 16384;

bool HasScreenForm(QImage::Format format) {
  return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
         format == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

QByteArray ToScreenPixels(const QImage& image) {
  if (image.isNull() || !HasScreenForm(image.format())) return {};
  const std::uint32_t header[4] = {0, static_cast<std::uint32_t>(image.width()),
                                   static_cast<std::uint32_t>(image.height()),
                                   static_cast<std::uint32_t>(image.format())};
  const qsizetype rowBytes = qsizetype{image.width()} * 4;
  QByteArray bytes(kHeaderBytes + rowBytes * image.height(), Qt::Uninitialized);
  std::memcpy(bytes.data(), header, sizeof header);
  std::memcpy(bytes.data(), kMagic, sizeof kMagic);
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(bytes.data() + kHeaderBytes + rowBytes * y, image.constScanLine(y), static_cast<size_t>(rowBytes));
  return bytes;
}

QImage FromScreenPixels(QByteArrayView bytes) {
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return {};
  std::uint32_t header[4];
  std::memcpy(header, bytes.data(), sizeof header);
  const std::uint32_t width = header[1];
  const std::uint32_t height = header[2];
  const auto format = static_cast<QImage::Format>(header[3]);
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide || !HasScreenForm(format)) return {};
  const qsizetype rowBytes = qsizetype{width} * 4;
  if (bytes.size() != kHeaderBytes + rowBytes * height) return {};
  QImage image(static_cast<int>(width), static_cast<int>(height), format);
  if (image.isNull()) return {};
  for (int y = 0; y < image.height(); ++y)
    std::memcpy(image.scanLine(y), bytes.data() + kHeaderBytes + rowBytes * y, static_cast<size_t>(rowBytes));
  return image;
}
