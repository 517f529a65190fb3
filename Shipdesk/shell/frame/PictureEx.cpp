#include "PictureEx.h"

#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <QPaintEvent>
#include <QPainter>

#include <span>
#include <system_error>

#include "GifBlockReader.h"
#include "Resources.h"

namespace {

// Posted by the animation thread: a frame is in the canvas, repaint.
constexpr unsigned WM_PAINT = 0x000F;

constexpr unsigned kShortestDelay = 5;    // hundredths; shorter ones play as kDefaultWaitMs
constexpr unsigned kDefaultWaitMs = 100;

bool FitsCanvas(const QSize& size) {
  return size.width() > 0 && size.height() > 0 && size.width() <= CPictureEx::kMaxSide &&
         size.height() <= CPictureEx::kMaxSide &&
         qint64{size.width()} * size.height() <= CPictureEx::kMaxPixels;
}

// The decoder's answer for a picture of at most the canvas limits; a null
// image otherwise. The size is read from the header before anything is
// decoded.
QImage DecodePicture(const std::uint8_t* data, std::size_t size, const char* format) {
  QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  const QSize announced = reader.size();
  if (announced.isValid() && !FitsCanvas(announced)) return {};
  QImage image = reader.read();
  if (image.isNull() || !FitsCanvas(image.size())) return {};
  return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

CPictureEx::CPictureEx(QWidget* parent) : QWidget(parent) {}

CPictureEx::~CPictureEx() { Unload(); }

BOOL CPictureEx::Load(const void* pData, std::size_t nSize) {
  Unload();
  if (!pData) return FALSE;
  const auto* data = static_cast<const std::uint8_t*>(pData);
  if (nSize >= 3 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F') return LoadGif(data, nSize);
  return LoadSinglePicture(data, nSize, false);
}

BOOL CPictureEx::LoadGifResource() {
  const QByteArray bytes = ::LoadGif(IDR_GIF_WAIT);
  if (bytes.isEmpty()) return FALSE;
  return Load(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

BOOL CPictureEx::LoadGif(const std::uint8_t* data, std::size_t size) {
  m_isGif = true;
  CGifBlockReader reader;
  reader.Open(std::span(data, size));
  m_pictureSize = QSize(reader.GetScreenWidth(), reader.GetScreenHeight());
  if (!FitsCanvas(m_pictureSize)) return FALSE;
  const int frames = reader.CountFrames();
  if (frames == 0) return FALSE;
  if (frames == 1) return LoadSinglePicture(data, size, true);

  reader.Rewind();
  qint64 budget = kMaxFramePixels;
  while (const std::optional<GifFrameBytes> frame = reader.ExtractFrame()) {
    // A frame larger than the picture, or beyond the budget of all frames,
    // is left out like one that does not decode.
    const qint64 pixels = qint64{frame->width} * frame->height;
    if (frame->width <= 0 || frame->height <= 0 || frame->width > m_pictureSize.width() ||
        frame->height > m_pictureSize.height() || pixels > budget)
      continue;
    QImage picture = DecodePicture(frame->gif.data(), frame->gif.size(), "gif");
    if (picture.isNull()) continue;
    budget -= pixels;
    PICTURE_FRAME decoded;
    decoded.picture = std::move(picture);
    decoded.size = QSize(frame->width, frame->height);
    decoded.offset = QPoint(frame->left, frame->top);
    decoded.delay = frame->delay < 0 ? kMissingDelay : static_cast<unsigned>(frame->delay);
    decoded.disposal = frame->disposal;
    m_frames.push_back(std::move(decoded));
  }
  if (m_frames.empty()) return FALSE;
  return PrepareCanvas(m_pictureSize.width(), m_pictureSize.height());
}

BOOL CPictureEx::LoadSinglePicture(const std::uint8_t* data, std::size_t size, bool keepSize) {
  m_singlePicture = DecodePicture(data, size, nullptr);
  if (m_singlePicture.isNull()) return FALSE;
  if (!keepSize) m_pictureSize = m_singlePicture.size();
  return PrepareCanvas(m_pictureSize.width(), m_pictureSize.height());
}

BOOL CPictureEx::PrepareCanvas(int width, int height) {
  resize(width, height);
  QImage canvas(width, height, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return FALSE;
  m_backColor = palette().color(QPalette::Button);
  canvas.fill(QApplication::palette("QMenu").color(QPalette::Window));
  {
    std::lock_guard guard(m_canvasLock);
    m_canvas = std::move(canvas);
  }
  m_isReady = true;
  return TRUE;
}

BOOL CPictureEx::Draw() {
  if (!m_isReady) return FALSE;
  if (m_isGif && m_frames.size() > 1) {
    if (m_thread.joinable()) return FALSE;  // already playing
    m_isPlaying = true;
    try {
      m_thread = std::thread([this] { AnimationThreadProc(); });
    } catch (const std::system_error&) {
      m_isPlaying = false;
      return FALSE;
    }
    ++m_threadStarts;
    return FALSE;
  }
  if (m_singlePicture.isNull()) return FALSE;
  {
    std::lock_guard guard(m_canvasLock);
    Render(m_singlePicture, QRect(QPoint(0, 0), m_pictureSize));
  }
  update();
  return TRUE;
}

unsigned CPictureEx::FrameWaitMs(unsigned delay) { return delay < kShortestDelay ? kDefaultWaitMs : delay * 10; }

void CPictureEx::AnimationThreadProc() {
  m_isPlaying = true;
  Play();
  m_isPlaying = false;
}

void CPictureEx::Play() {
  const std::size_t count = m_frames.size();
  {
    // Resuming: the frame the last play stopped on was drawn but not yet
    // disposed of.
    const PICTURE_FRAME& frame = m_frames[m_currentFrame];
    std::lock_guard guard(m_canvasLock);
    if (frame.disposal == 2 || (frame.disposal == 3 && !m_saved.isNull())) Dispose(frame);
  }
  for (;;) {
    const PICTURE_FRAME& frame = m_frames[m_currentFrame];
    const QRect rect(frame.offset, frame.size);
    {
      std::lock_guard guard(m_canvasLock);
      if (frame.disposal == 3) {
        m_saved = m_canvas.copy(rect);
        m_savedRect = rect;
      }
      Render(frame.picture, rect);
    }
    Invalidate();
    if (WaitForStop(FrameWaitMs(frame.delay))) return;
    unsigned next = m_currentFrame + 1;
    std::lock_guard guard(m_canvasLock);
    Dispose(frame);
    if (next == count) {
      next = 0;
      m_canvas.fill(m_backColor);
    }
    m_currentFrame = next;
  }
}

bool CPictureEx::WaitForStop(unsigned ms) {
  std::unique_lock lock(m_stopLock);
  return m_stopEvent.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_stopRequested; });
}

void CPictureEx::Render(const QImage& picture, const QRect& target) {
  QPainter painter(&m_canvas);
  painter.drawImage(target, picture);
}

void CPictureEx::Dispose(const PICTURE_FRAME& frame) {
  const QRect rect(frame.offset, frame.size);
  if (frame.disposal == 2) {
    QPainter painter(&m_canvas);
    painter.fillRect(rect, m_backColor);
  } else if (frame.disposal == 3 && !m_saved.isNull()) {
    QPainter painter(&m_canvas);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(m_savedRect.topLeft(), m_saved);
    m_saved = QImage();
  }
}

// Through the program's message queue, which ThreadSanitizer can follow (Qt's
// own event queue is not instrumented).
void CPictureEx::Invalidate() { platform::gui::PostMessage(this, WM_PAINT); }

void CPictureEx::Stop() {
  m_isPlaying = false;
  {
    std::lock_guard guard(m_stopLock);
    m_stopRequested = true;
  }
  m_stopEvent.notify_all();
  if (m_thread.joinable()) m_thread.join();
  std::lock_guard guard(m_stopLock);
  m_stopRequested = false;
}

void CPictureEx::Unload() {
  Stop();
  m_singlePicture = QImage();
  m_frames.clear();
  {
    std::lock_guard guard(m_canvasLock);
    m_canvas = QImage();
    m_saved = QImage();
    m_savedRect = QRect();
  }
  m_paintRect = QRect();
  m_isReady = false;
  m_isGif = false;
  m_backColor = Qt::white;
  m_currentFrame = 0;
  m_pictureSize = QSize(0, 0);
}

QImage CPictureEx::GetCanvas() const {
  std::lock_guard guard(m_canvasLock);
  return m_canvas.copy();
}

platform::gui::LRESULT CPictureEx::WindowProc(unsigned message, platform::gui::WPARAM, platform::gui::LPARAM) {
  if (message == WM_PAINT) update();
  return 0;
}

void CPictureEx::paintEvent(QPaintEvent*) {
  std::lock_guard guard(m_canvasLock);
  if (m_canvas.isNull()) return;
  QPainter painter(this);
  const QRect source = m_paintRect.isEmpty() ? QRect(QPoint(0, 0), m_pictureSize) : m_paintRect;
  painter.drawImage(QPoint(0, 0), m_canvas, source);
}
