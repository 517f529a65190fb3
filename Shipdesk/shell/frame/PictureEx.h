#pragma once
// CPictureEx: a static control that shows a picture held in memory. A GIF of
// several frames is cut into single-frame GIFs by our own block reader, each
// decoded once, and a thread of the control plays them in a loop with each
// frame's delay and disposal; any other picture (and a one-frame GIF) is
// drawn once. Everything is drawn into a canvas of the picture's size, which
// painting copies to the screen.
//
// The control lives on the GUI thread; its animation thread only draws into
// the canvas (under the canvas lock) and posts the control a message to
// repaint. The thread is joined whenever the animation stops: by Stop,
// Unload, a new Load or the control's destruction.

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/gui/WindowMessage.h"

class CPictureEx : public QWidget, public platform::gui::MessageTarget {
 public:
  struct PICTURE_FRAME {
    QImage picture;
    QSize size;
    QPoint offset;
    unsigned delay = 0;  // hundredths of a second
    unsigned disposal = 0;
  };

  // Pictures larger than this, on a side or in all, are not loaded: a few
  // header bytes must not make the program reserve gigabytes.
  static constexpr int kMaxSide = 4096;
  static constexpr qint64 kMaxPixels = 4096 * 1024;
  // The decoded frames of one GIF together.
  static constexpr qint64 kMaxFramePixels = 16 * 1024 * 1024;
  // A frame without a graphic control extension is shown this long.
  static constexpr unsigned kMissingDelay = 10;

  explicit CPictureEx(QWidget* parent = nullptr);
  ~CPictureEx() override;

  // Decodes the picture and prepares the canvas; the caller keeps the data.
  BOOL Load(const void* pData, std::size_t nSize);
  // The program's GIF 355.
  BOOL LoadGifResource();
  // Starts the animation, or draws the single picture. While the animation
  // plays it does nothing and answers FALSE.
  BOOL Draw();
  // Ends the animation thread and waits for it.
  void Stop();
  // Back to the empty control.
  void Unload();
  // What WM_DESTROY does: the animation stops with the window.
  void OnDestroy() { Stop(); }

  // How long a frame stays, in milliseconds: delays below 5 hundredths play
  // for 100 ms, as browsers do.
  static unsigned FrameWaitMs(unsigned delay);

  bool IsPlaying() const { return m_isPlaying.load(); }
  bool IsReady() const { return m_isReady; }
  bool IsGif() const { return m_isGif; }
  QSize GetPictureSize() const { return m_pictureSize; }
  QColor GetBackColor() const { return m_backColor; }
  const std::vector<PICTURE_FRAME>& GetFrames() const { return m_frames; }
  unsigned GetCurrentFrame() const { return m_currentFrame.load(); }
  // A copy of the canvas, taken under its lock.
  QImage GetCanvas() const;
  // Animation threads started since construction.
  int GetThreadStarts() const { return m_threadStarts; }

  // WM_PAINT, posted by the animation thread: a frame is in the canvas.
  platform::gui::LRESULT WindowProc(unsigned message, platform::gui::WPARAM wParam,
                                    platform::gui::LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* event) override;  // OnPaint

 private:
  BOOL LoadGif(const std::uint8_t* data, std::size_t size);
  BOOL LoadSinglePicture(const std::uint8_t* data, std::size_t size, bool keepSize);
  BOOL PrepareCanvas(int width, int height);
  void AnimationThreadProc();
  void Play();
  // Waits up to `ms`; true when a stop was requested meanwhile.
  bool WaitForStop(unsigned ms);
  void Render(const QImage& picture, const QRect& target);
  void Dispose(const PICTURE_FRAME& frame);
  void Invalidate();  // from any thread

  QRect m_paintRect;
  QSize m_pictureSize{0, 0};
  QColor m_backColor{Qt::white};
  std::atomic<unsigned> m_currentFrame{0};
  bool m_isGif = false;
  std::atomic<bool> m_isPlaying{false};
  bool m_isReady = false;

  mutable std::mutex m_canvasLock;  // the canvas and the saved background
  QImage m_canvas;
  QImage m_saved;  // the background under a restore-to-previous frame
  QRect m_savedRect;

  std::thread m_thread;
  std::mutex m_stopLock;
  std::condition_variable m_stopEvent;
  bool m_stopRequested = false;  // under m_stopLock
  int m_threadStarts = 0;

  QImage m_singlePicture;
  std::vector<PICTURE_FRAME> m_frames;
};
