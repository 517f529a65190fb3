#pragma once
// The class library's progress bar: a QProgressBar that also takes the
// progress-bar window messages, so a worker thread moves it with SendMessage
// or PostMessage (handled on the GUI thread).

#include <QProgressBar>

#include "platform/gui/ColorRef.h"
#include "platform/gui/WindowMessage.h"

namespace platform::gui {

inline constexpr unsigned PBM_SETRANGE = WM_USER + 1;     // lParam: low word min, high word max
inline constexpr unsigned PBM_SETBARCOLOR = WM_USER + 9;  // lParam: COLORREF
inline constexpr COLORREF CLR_DEFAULT = 0xFF000000;

class CProgressCtrl : public QProgressBar, public MessageTarget {
 public:
  explicit CProgressCtrl(QWidget* parent = nullptr);

  void SetRange(int lower, int upper);
  // Clamped into the range, as Windows does; returns the previous position.
  int SetPos(int position);
  int GetPos() const;
  // CLR_DEFAULT goes back to the style's colour; returns the previous colour.
  COLORREF SetBarColor(COLORREF color);

  // PBM_SETRANGE, PBM_SETPOS and PBM_SETBARCOLOR; 0 for any other message.
  LRESULT WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) override;

 private:
  COLORREF m_barColor = CLR_DEFAULT;
};

}  // namespace platform::gui
