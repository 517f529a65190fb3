// The animated picture control: what it loads, what the canvas shows while
// it plays (delays, disposal, sub-frames, the loop), its one thread, and what
// it does with GIFs that are cut short or claim to be huge.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QPalette>

#include <memory>

#include "GifBlockReader.h"
#include "GifFixtures.h"
#include "PictureEx.h"
#include "PumpEvents.h"
#include "Resource.h"

namespace {

using namespace giffixture;
using testing_support::PumpFor;
using testing_support::PumpUntil;

const QColor kButtonFace(200, 0, 200);  // the restore-to-background colour, unlike any fixture colour

std::unique_ptr<CPictureEx> NewControl() {
  auto control = std::make_unique<CPictureEx>();
  QPalette palette = control->palette();
  palette.setColor(QPalette::Button, kButtonFace);
  control->setPalette(palette);
  return control;
}

BOOL Load(CPictureEx& control, const std::vector<std::uint8_t>& bytes) { return control.Load(bytes.data(), bytes.size()); }

QRgb At(const CPictureEx& control, int x, int y) { return control.GetCanvas().pixel(x, y) | 0xFF000000; }

const QRgb kRedPixel = qRgb(255, 0, 0);
const QRgb kGreenPixel = qRgb(0, 255, 0);
const QRgb kBluePixel = qRgb(0, 0, 255);

TEST(PictureExTest, FrameWaits) {
  const struct {
    unsigned delay, ms;
  } cases[] = {{0, 100}, {1, 100}, {4, 100}, {5, 50}, {10, 100}, {50, 500}, {CPictureEx::kMissingDelay, 100}};
  for (const auto& c : cases) EXPECT_EQ(CPictureEx::FrameWaitMs(c.delay), c.ms) << c.delay;
}

TEST(PictureExTest, AnAnimatedGifKeepsEachFrameWithItsPlaceDelayAndDisposal) {
  auto control = NewControl();
  gifwriter::Image image = Picture(8, 6, {Solid(0, 0, 8, 6, kRed, 3, 1), Solid(2, 1, 3, 2, kGreen, -1),
                                          Solid(5, 4, 3, 2, kBlue, 50, 2)});
  ASSERT_TRUE(Load(*control, Bytes(image)));
  EXPECT_TRUE(control->IsGif());
  EXPECT_EQ(control->GetPictureSize(), QSize(8, 6));
  EXPECT_EQ(control->size(), QSize(8, 6)) << "the control takes the picture's size";
  EXPECT_EQ(control->GetBackColor(), kButtonFace);
  const auto& frames = control->GetFrames();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].delay, 3u);
  EXPECT_EQ(frames[1].delay, CPictureEx::kMissingDelay) << "no graphic control extension";
  EXPECT_EQ(frames[2].delay, 50u);
  EXPECT_EQ(frames[0].disposal, 1u);
  EXPECT_EQ(frames[2].disposal, 2u);
  EXPECT_EQ(frames[1].offset, QPoint(2, 1));
  EXPECT_EQ(frames[1].size, QSize(3, 2));
  EXPECT_EQ(frames[1].picture.pixel(0, 0), kGreenPixel);
  EXPECT_FALSE(control->IsPlaying()) << "loading starts nothing";
}

// A sub-frame over a whole first frame; the frame after it shows what its
// disposal left behind.
TEST(PictureExTest, DisposalLeavesRestoresTheBackgroundOrThePrevious) {
  const struct {
    int disposal;
    QRgb left;
  } cases[] = {{0, kRedPixel}, {1, kRedPixel}, {2, kButtonFace.rgb()}, {3, kBluePixel}};
  for (const auto& c : cases) {
    auto control = NewControl();
    ASSERT_TRUE(Load(*control, Bytes(Picture(8, 6, {Solid(0, 0, 8, 6, kBlue, 5, 1), Solid(4, 2, 4, 4, kRed, 5, c.disposal),
                                                    Solid(0, 0, 2, 2, kGreen, 1000, 1)}))));
    control->Draw();
    ASSERT_TRUE(PumpUntil([&] { return control->GetCurrentFrame() == 2 && At(*control, 0, 0) == kGreenPixel; }))
        << c.disposal;
    EXPECT_EQ(At(*control, 5, 3), c.left) << "disposal " << c.disposal;
    EXPECT_EQ(At(*control, 7, 5), c.left) << "disposal " << c.disposal;
    EXPECT_EQ(At(*control, 3, 1), kBluePixel) << "outside the sub-frame";
    control->Stop();
  }
}

TEST(PictureExTest, TheLoopStartsAgainOnACanvasOfTheBackColour) {
  auto control = NewControl();
  ASSERT_TRUE(Load(*control, Bytes(Picture(8, 6, {Solid(0, 0, 2, 2, kRed, 30, 1), Solid(6, 4, 2, 2, kGreen, 5, 1)}))));
  const QRgb menu = At(*control, 6, 4);
  ASSERT_NE(menu, kButtonFace.rgb()) << "the canvas starts in the menu colour";
  control->Draw();
  EXPECT_TRUE(PumpUntil([&] { return At(*control, 6, 4) == kGreenPixel; }));
  EXPECT_TRUE(PumpUntil([&] {
    return control->GetCurrentFrame() == 0 && At(*control, 0, 0) == kRedPixel && At(*control, 6, 4) == kButtonFace.rgb();
  }));
  EXPECT_EQ(At(*control, 3, 3), kButtonFace.rgb());
}

TEST(PictureExTest, AFrameStaysForItsDelay) {
  auto control = NewControl();
  ASSERT_TRUE(Load(*control, Bytes(Picture(4, 4, {Solid(0, 0, 4, 4, kRed, 50), Solid(0, 0, 4, 4, kGreen, 50)}))));
  QElapsedTimer clock;
  clock.start();
  control->Draw();
  ASSERT_TRUE(PumpUntil([&] { return At(*control, 0, 0) == kGreenPixel; }));
  EXPECT_GE(clock.elapsed(), 480) << "delay 50 plays for half a second";
}

TEST(PictureExTest, OneThreadPerControlAndASecondDrawDoesNothing) {
  auto control = NewControl();
  ASSERT_TRUE(Load(*control, Bytes(Picture(4, 4, {Solid(0, 0, 4, 4, kRed), Solid(0, 0, 4, 4, kGreen)}))));
  EXPECT_FALSE(control->Draw()) << "an animation answers FALSE";
  EXPECT_TRUE(control->IsPlaying());
  EXPECT_FALSE(control->Draw());
  EXPECT_EQ(control->GetThreadStarts(), 1);
  control->Stop();
  EXPECT_FALSE(control->IsPlaying());
  control->Draw();
  EXPECT_EQ(control->GetThreadStarts(), 2) << "after a stop it plays again";
  EXPECT_TRUE(control->IsPlaying());
}

TEST(PictureExTest, StopAndDestructionEndTheThreadDuringALongWait) {
  for (const bool destroy : {false, true}) {
    auto control = NewControl();
    ASSERT_TRUE(Load(*control, Bytes(Picture(4, 4, {Solid(0, 0, 4, 4, kRed, 60000), Solid(0, 0, 4, 4, kGreen)}))));
    control->Draw();
    ASSERT_TRUE(PumpUntil([&] { return At(*control, 0, 0) == kRedPixel; }));
    QElapsedTimer clock;
    clock.start();
    if (destroy) {
      control.reset();
    } else {
      control->Stop();
      EXPECT_FALSE(control->IsPlaying());
      EXPECT_EQ(At(*control, 0, 0), kRedPixel) << "the canvas keeps the last frame";
    }
    EXPECT_LT(clock.elapsed(), 1000) << (destroy ? "destroyed" : "stopped");
  }
}

TEST(PictureExTest, APlayResumesAtTheFrameItStoppedOn) {
  auto control = NewControl();
  ASSERT_TRUE(Load(*control, Bytes(Picture(4, 4, {Solid(0, 0, 4, 4, kRed, 5), Solid(0, 0, 4, 4, kGreen, 60000),
                                                  Solid(0, 0, 4, 4, kBlue, 5)}))));
  control->Draw();
  ASSERT_TRUE(PumpUntil([&] { return control->GetCurrentFrame() == 1; }));
  control->Stop();
  control->Draw();
  PumpFor(100);
  EXPECT_EQ(control->GetCurrentFrame(), 1u);
  EXPECT_EQ(At(*control, 0, 0), kGreenPixel);
}

// A one-frame GIF and other pictures are drawn once, with no thread.
TEST(PictureExTest, ASinglePictureIsDrawnOnce) {
  QImage png(5, 3, QImage::Format_RGB32);
  png.fill(Qt::blue);
  QByteArray pngBytes;
  QBuffer buffer(&pngBytes);
  buffer.open(QIODevice::WriteOnly);
  png.save(&buffer, "PNG");
  const std::vector<std::uint8_t> pngData(pngBytes.begin(), pngBytes.end());
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    QSize size;
    QRgb colour;
  } cases[] = {
      {"one-frame GIF", Bytes(Picture(6, 4, {Solid(0, 0, 6, 4, kGreen)})), {6, 4}, kGreenPixel},
      {"PNG", pngData, {5, 3}, kBluePixel},
  };
  for (const auto& c : cases) {
    auto control = NewControl();
    ASSERT_TRUE(Load(*control, c.bytes)) << c.name;
    EXPECT_EQ(control->GetPictureSize(), c.size) << c.name;
    EXPECT_TRUE(control->GetFrames().empty()) << c.name;
    EXPECT_TRUE(control->Draw()) << c.name;
    EXPECT_EQ(control->GetThreadStarts(), 0) << c.name;
    EXPECT_FALSE(control->IsPlaying()) << c.name;
    EXPECT_EQ(At(*control, 0, 0), c.colour) << c.name;
    EXPECT_EQ(At(*control, c.size.width() - 1, c.size.height() - 1), c.colour) << c.name;
  }
}

TEST(PictureExTest, WhatIsNotAPictureLoadsNothing) {
  const std::vector<std::vector<std::uint8_t>> inputs = {
      {}, {'G'}, {'G', 'I', 'F'}, {'G', 'I', 'F', '8', '9', 'a', 4, 0, 4, 0, 0, 0, 0, 0x3B}, {1, 2, 3, 4, 5}};
  for (const auto& input : inputs) {
    auto control = NewControl();
    EXPECT_FALSE(control->Load(input.empty() ? nullptr : input.data(), input.size())) << input.size();
    EXPECT_FALSE(control->IsReady());
    EXPECT_FALSE(control->Draw());
  }
}

// Screens and frames of 65535 x 65535 are refused from their headers, before
// anything is decoded or any canvas made.
TEST(PictureExTest, HugePicturesAreRefused) {
  std::vector<std::uint8_t> bmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                   0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 1, 0, 24, 0};
  bmp.resize(64, 0);
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool loads;
  } cases[] = {
      {"huge screen, two frames", Bytes(Picture(65535, 65535, {Solid(0, 0, 2, 2, kRed), Solid(0, 0, 2, 2, kGreen)})), false},
      {"huge screen, one frame", Bytes(Picture(65535, 65535, {Solid(0, 0, 2, 2, kRed)})), false},
      {"wide screen", Bytes(Picture(65535, 2, {Solid(0, 0, 2, 2, kRed), Solid(0, 0, 2, 2, kGreen)})), false},
      {"bitmap header", bmp, false},
  };
  for (const auto& c : cases) {
    auto control = NewControl();
    EXPECT_EQ(Load(*control, c.bytes), c.loads ? TRUE : FALSE) << c.name;
  }

  // A frame that claims 65535 x 65535 inside a small picture is left out.
  std::vector<std::uint8_t> gif = Bytes(Picture(4, 4, {Solid(0, 0, 2, 2, kRed), Solid(0, 0, 2, 2, kGreen),
                                                      Solid(0, 0, 2, 2, kBlue)}));
  CGifBlockReader reader;
  ASSERT_TRUE(reader.Open(gif));
  reader.Rewind();
  ASSERT_TRUE(reader.SkipFrame());
  ASSERT_TRUE(reader.SkipFrame());
  const std::size_t third = reader.GetOffset() + 8;  // past its graphic control extension
  ASSERT_EQ(gif[third], 0x2C);
  gif[third + 5] = gif[third + 6] = gif[third + 7] = gif[third + 8] = 0xFF;
  auto control = NewControl();
  ASSERT_TRUE(Load(*control, gif));
  EXPECT_EQ(control->GetFrames().size(), 2u);
}

// Every prefix of an animated GIF loads the whole frames it holds, or
// nothing, and never reads beyond what it was given.
TEST(PictureExTest, AGifCutAtEveryByte) {
  const std::vector<std::uint8_t> gif = Bytes(Picture(8, 6, {Solid(0, 0, 8, 6, kRed), Solid(2, 1, 3, 2, kGreen),
                                                             Solid(5, 4, 3, 2, kBlue, 5, 3)}));
  CGifBlockReader whole;
  ASSERT_TRUE(whole.Open(gif));
  std::vector<std::size_t> frameEnds;
  while (whole.SkipFrame()) frameEnds.push_back(whole.GetOffset());
  auto control = NewControl();
  for (std::size_t length = 0; length <= gif.size(); ++length) {
    const std::vector<std::uint8_t> cut(gif.begin(), gif.begin() + static_cast<long>(length));
    std::size_t frames = 0;
    for (const std::size_t end : frameEnds) frames += end <= length;
    const BOOL loaded = control->Load(cut.data(), cut.size());
    if (frames == 0) {
      EXPECT_FALSE(loaded) << "cut at " << length;
    } else if (frames >= 2) {
      EXPECT_TRUE(loaded) << "cut at " << length;
      EXPECT_EQ(control->GetFrames().size(), frames) << "cut at " << length;
      EXPECT_EQ(control->GetFrames()[0].picture.pixel(7, 5), kRedPixel);
    }
  }
}

TEST(PictureExTest, TheWaitAnimationResource) {
  auto control = NewControl();
  ASSERT_TRUE(control->LoadGifResource());
  EXPECT_EQ(control->GetPictureSize(), QSize(112, 40));
  ASSERT_EQ(control->GetFrames().size(), 8u);
  EXPECT_EQ(control->GetFrames()[0].size, QSize(112, 40)) << "the first frame is the whole picture";
  EXPECT_EQ(control->GetFrames()[1].size, QSize(28, 28)) << "the others only the ring";
  for (const auto& frame : control->GetFrames()) EXPECT_EQ(frame.delay, 10u);
  control->Draw();
  EXPECT_TRUE(PumpUntil([&] { return control->GetCurrentFrame() >= 2; }));
  // The words stay while the ring turns: dark pixels right of the ring.
  const QImage canvas = control->GetCanvas();
  int dark = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 40; x < 112; ++x) dark += qGray(canvas.pixel(x, y)) < 100;
  }
  EXPECT_GT(dark, 40);
}

}  // namespace
