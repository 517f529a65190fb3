#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>

#include "Resources.h"
#include "ScreenPixels.h"
#include "platform/CodePage.h"

namespace {

TEST(Resources, BitmapsHaveTheirDesignedSizes) {
  struct Case {
    int id;
    QSize size;
  };
  const Case cases[] = {
      {IDB_LOGIN_BANNER, {380, 80}},
      {IDB_LOGIN_BANNER_DARK, {231, 74}},
      {IDB_UNLOCK, {115, 60}},
  };
  for (const Case& c : cases) {
    const QPixmap bitmap = LoadBitmap(c.id);
    ASSERT_FALSE(bitmap.isNull()) << c.id;
    EXPECT_EQ(bitmap.size(), c.size) << c.id;
  }
  EXPECT_TRUE(LoadBitmap(999).isNull());
}

// The dialog treats the colour of pixel (10, 10) as transparent: the picture
// must have that colour around the lock and nowhere inside it.
TEST(Resources, TheUnlockPicturesTransparentColourSurroundsTheLock) {
  const QImage picture = LoadBitmap(IDB_UNLOCK).toImage();
  const QRgb key = picture.pixel(10, 10);
  EXPECT_EQ(picture.pixel(0, 0), key);
  EXPECT_EQ(picture.pixel(114, 59), key);
  EXPECT_NE(picture.pixel(57, 45), key) << "the lock's body";
}

TEST(Resources, TheProgramIconComesInTheUsualSizes) {
  const QIcon icon = LoadIcon(IDR_MAINFRAME);
  ASSERT_FALSE(icon.isNull());
  for (const int size : {16, 32, 48}) EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
  EXPECT_TRUE(LoadIcon(1).isNull());
}

// Bitmaps come in as screen pixels and icons as PNG read without Qt's format
// detection: the pictures are the ones Qt's general reading of the
// generator's PNG files gives.
TEST(Resources, PicturesAreWhatQtsOwnReadingGives) {
  const auto argb = [](const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); };
  for (const int id : {IDB_LOGIN_BANNER, IDB_LOGIN_BANNER_DARK, IDB_UNLOCK}) {
    const QImage expected(QStringLiteral(SHIPDESK_IMAGES_DIR "/bitmaps/%1.png").arg(id));
    ASSERT_FALSE(expected.isNull()) << id;
    EXPECT_EQ(argb(LoadBitmap(id).toImage()), argb(expected)) << id;
  }
  const QIcon icon = LoadIcon(IDR_MAINFRAME);
  for (const int size : {16, 32, 48, 256}) {
    const QImage expected(QStringLiteral(":/icons/%1-%2.png").arg(IDR_MAINFRAME).arg(size));
    ASSERT_FALSE(expected.isNull()) << size;
    EXPECT_EQ(argb(icon.pixmap(QSize(size, size)).toImage()), argb(expected)) << size;
  }
}

// The program icon reads its files when first asked; it answers as an icon
// with the same pictures added directly does, at the sizes it has and at
// others, in every mode, drawn or as pixmaps.
TEST(Resources, TheProgramIconAnswersAsAnIconOfItsPictures) {
  QIcon direct;
  for (const int size : {16, 32, 48, 256}) {
    direct.addPixmap(QPixmap(QStringLiteral(":/icons/%1-%2.png").arg(IDR_MAINFRAME).arg(size)));
  }
  const QIcon icon = LoadIcon(IDR_MAINFRAME);
  EXPECT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), direct.availableSizes());
  const auto argb = [](const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32); };
  for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
    for (const int size : {16, 20, 32, 40, 48, 100, 256, 300}) {
      SCOPED_TRACE(testing::Message() << "mode " << mode << " size " << size);
      EXPECT_EQ(icon.actualSize(QSize(size, size), mode), direct.actualSize(QSize(size, size), mode));
      EXPECT_EQ(argb(icon.pixmap(QSize(size, size), mode).toImage()),
                argb(direct.pixmap(QSize(size, size), mode).toImage()));
      QImage drawn(size + 10, size, QImage::Format_ARGB32_Premultiplied);
      QImage expected = drawn;
      drawn.fill(Qt::white);
      expected.fill(Qt::white);
      {
        QPainter painter(&drawn);
        icon.paint(&painter, drawn.rect(), Qt::AlignCenter, mode);
      }
      {
        QPainter painter(&expected);
        direct.paint(&painter, expected.rect(), Qt::AlignCenter, mode);
      }
      EXPECT_EQ(drawn, expected);
    }
  }
}

// The screen-pixel form takes the 4-byte formats and gives them back as they
// were; anything that is not exactly such a bitmap reads as nothing.
TEST(ScreenPixels, GivesBackWhatItTookAndNothingForOtherBytes) {
  for (const QImage::Format format :
       {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied}) {
    QImage image(3, 2, format);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) image.setPixelColor(x, y, QColor(40 * x, 100 * y, 7, 128 + 60 * y));
    const QImage back = FromScreenPixels(ToScreenPixels(image));
    EXPECT_EQ(back.format(), format);
    EXPECT_EQ(back, image) << format;
  }
  EXPECT_TRUE(ToScreenPixels(QImage(2, 2, QImage::Format_RGB888)).isEmpty());
  EXPECT_TRUE(ToScreenPixels(QImage()).isEmpty());

  const QByteArray good = ToScreenPixels(QImage(3, 2, QImage::Format_RGB32));
  const auto withNumber = [&good](int index, quint32 value) {
    QByteArray bytes = good;
    std::memcpy(bytes.data() + 4 * index, &value, sizeof value);
    return bytes;
  };
  const struct {
    const char* what;
    QByteArray bytes;
  } bad[] = {
      {"empty", QByteArray()},
      {"header cut", good.left(15)},
      {"last pixel cut", good.chopped(1)},
      {"a byte too many", good + 'x'},
      {"another mark", QByteArray(good).replace(0, 4, "PNG\x89")},
      {"no width", withNumber(1, 0)},
      {"no height", withNumber(2, 0)},
      {"width beyond the rows", withNumber(1, 4)},
      {"huge sides", withNumber(1, 0x40000000)},
      {"3-byte format", withNumber(3, QImage::Format_RGB888)},
      {"no format", withNumber(3, 0)},
  };
  for (const auto& c : bad) EXPECT_TRUE(FromScreenPixels(c.bytes).isNull()) << c.what;
}

TEST(Resources, TheProductTitleIsACodePage936Text) {
  const CString title = LoadStringResource(IDS_PRODUCT_TITLE);
  EXPECT_EQ(title, "\xDE\xA7\xB9\xC8\xBC\xC4\xBC\xFE\xD6\xFA\xCA\xD6");
  EXPECT_EQ(LoadStringResource(AFX_IDS_APP_TITLE), title);
  EXPECT_EQ(LoadStringResource(7), "");
}

}  // namespace
