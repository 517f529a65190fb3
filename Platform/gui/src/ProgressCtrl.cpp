#include "platform/gui/ProgressCtrl.h"

#include <QApplication>
#include <QPalette>

#include <algorithm>

namespace platform::gui {

CProgressCtrl::CProgressCtrl(QWidget* parent) : QProgressBar(parent) {
  // A Windows progress bar shows no percentage text; its range starts 0..100.
  setTextVisible(false);
  setRange(0, 100);
  setValue(0);
}

void CProgressCtrl::SetRange(int lower, int upper) {
  setRange(lower, std::max(lower, upper));
  SetPos(value());
}

int CProgressCtrl::SetPos(int position) {
  const int previous = GetPos();
  setValue(std::clamp(position, minimum(), maximum()));
  return previous;
}

int CProgressCtrl::GetPos() const {
  // QProgressBar reports minimum() - 1 before its first value.
  return std::max(value(), minimum());
}

COLORREF CProgressCtrl::SetBarColor(COLORREF color) {
  const COLORREF previous = m_barColor;
  m_barColor = color;
  QPalette colors = palette();
  const QColor bar = color == CLR_DEFAULT ? QApplication::palette(this).color(QPalette::Highlight) : ToQColor(color);
  colors.setColor(QPalette::Highlight, bar);
  setPalette(colors);
  return previous;
}

LRESULT CProgressCtrl::WindowProc(unsigned message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case PBM_SETRANGE: {
      const auto range = static_cast<std::uint32_t>(lParam);
      const auto previous = static_cast<std::uint32_t>((minimum() & 0xFFFF) | ((maximum() & 0xFFFF) << 16));
      SetRange(static_cast<int>(range & 0xFFFF), static_cast<int>(range >> 16));
      return previous;
    }
    case PBM_SETPOS: return SetPos(static_cast<int>(wParam));
    case PBM_SETBARCOLOR: return SetBarColor(static_cast<COLORREF>(lParam));
    default: return 0;
  }
}

}  // namespace platform::gui
