// Shows the wait window on a real X display (DISPLAY) over a desktop of a
// known colour, takes the screen as the X server shows it, and checks that
// a user sees the picture, and only the picture, where the window is:
//   wait_dialog_on_x <screenshot.png> [--composited]
// With --composited it first waits until a compositing manager owns the
// screen. Exit code 0 when what the screen shows is right.
#include <QApplication>
#include <QtGui/qguiapplication_platform.h>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "PictureEx.h"
#include "PumpEvents.h"
#include "WaitDialog.h"
#include "platform/gui/ControlId.h"

namespace {

using testing_support::PumpUntil;

const QColor kDesktop(0, 96, 112);

// The X server and the compositor of a busy machine get this long.
constexpr int kDisplayWaitMs = 30000;

bool Near(QRgb a, QRgb b) {
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) < 24;
}

// A compositing manager announces itself by owning the selection
// _NET_WM_CM_S<screen>.
bool CompositorRuns() {
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (!x11) return false;
  xcb_connection_t* connection = x11->connection();
  const char name[] = "_NET_WM_CM_S0";
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr);
  if (!atom) return false;
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
  const bool owned = owner && owner->owner != XCB_NONE;
  std::free(owner);
  std::free(atom);
  return owned;
}

// What the X server shows now.
QImage Screen() { return QGuiApplication::primaryScreen()->grabWindow(0).toImage(); }

// Where the window has no picture, the desktop shows through; answers the
// points that show something else.
std::vector<QPoint> CoveredPoints(const QImage& shot, const QRect& frame, const QRect& picture) {
  std::vector<QPoint> covered;
  for (const QPoint point : {frame.topLeft() + QPoint(3, 3), frame.bottomRight() - QPoint(3, 3),
                             QPoint(frame.center().x(), frame.bottom() - 10), QPoint(frame.left() + 10, picture.center().y())}) {
    if (!Near(shot.pixel(point), kDesktop.rgb())) covered.push_back(point);
  }
  return covered;
}

// The picture: its light panel and the dark strokes of its words.
struct PictureInk {
  int panel = 0;
  int dark = 0;
  int area = 0;
  bool Shows() const { return panel >= area / 2 && dark >= 40; }
};

PictureInk InkOf(const QImage& shot, const QRect& picture) {
  PictureInk ink;
  ink.area = picture.width() * picture.height();
  for (int y = picture.top(); y <= picture.bottom(); ++y) {
    for (int x = picture.left(); x <= picture.right(); ++x) {
      const QRgb pixel = shot.pixel(x, y);
      ink.panel += qGray(pixel) > 220;
      ink.dark += qGray(pixel) < 100;
    }
  }
  return ink;
}

}  // namespace

int main(int argc, char** argv) {
  const bool composited = argc == 3 && std::strcmp(argv[2], "--composited") == 0;
  if (argc != 2 && !composited) {
    std::fprintf(stderr, "usage: %s <screenshot.png> [--composited]\n", argv[0]);
    return 2;
  }
  QApplication app(argc, argv);
  if (composited && !PumpUntil(CompositorRuns, kDisplayWaitMs)) {
    std::fprintf(stderr, "no compositing manager took the screen\n");
    return 1;
  }
  QScreen* screen = QGuiApplication::primaryScreen();
  QWidget desktop(nullptr, Qt::FramelessWindowHint);
  desktop.setGeometry(screen->geometry());
  QPalette palette = desktop.palette();
  palette.setColor(QPalette::Window, kDesktop);
  desktop.setPalette(palette);
  desktop.setAutoFillBackground(true);
  desktop.show();
  const QPoint middle = screen->geometry().center();
  if (!PumpUntil([&] { return Near(Screen().pixel(middle), kDesktop.rgb()); }, kDisplayWaitMs)) {
    std::fprintf(stderr, "the desktop never showed\n");
    return 1;
  }

  CWaitDialog dialog;
  ShowWaitMessage(dialog, "busy");
  QWidget* window = dialog.GetWindow();
  if (!window) return 1;
  const QRect frame(window->mapToGlobal(QPoint(0, 0)), window->size());
  const QRect picture(window->mapToGlobal(dialog.GetPicture()->pos()), dialog.GetPicture()->size());
  // The screen is right once the picture is drawn and the desktop shows
  // around it; a wrong window never gets there, and the last grab says why.
  QImage shot;
  PumpUntil([&] {
    shot = Screen();
    return InkOf(shot, picture).Shows() && CoveredPoints(shot, frame, picture).empty();
  }, kDisplayWaitMs);
  shot.save(QString::fromLocal8Bit(argv[1]));

  int failures = 0;
  for (const QPoint& point : CoveredPoints(shot, frame, picture)) {
    std::fprintf(stderr, "window at %d,%d shows #%06x, not the desktop\n", point.x(), point.y(), shot.pixel(point) & 0xFFFFFF);
    ++failures;
  }
  const PictureInk ink = InkOf(shot, picture);
  if (!ink.Shows()) {
    std::fprintf(stderr, "the picture is not on the screen: %d light and %d dark of %d pixels\n", ink.panel, ink.dark, ink.area);
    ++failures;
  }
  dialog.PostMessage(platform::gui::WM_CLOSE);
  PumpUntil([&] { return dialog.GetWindow() == nullptr; }, 5000);
  return failures == 0 ? 0 : 1;
}
