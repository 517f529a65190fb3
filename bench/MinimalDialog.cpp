// The start-up peer: the least a Qt Widgets program does to show a dialog.
// Once the dialog has painted it prints "shown" and ends, as the client
// prints "shipdesk-demo: login-shown" under SHIPDESK_DEMO_QUIT=login-shown.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

namespace {

// In the event loop's next turn after the dialog's first paint: says so and ends.
class ExitAfterPaint : public QObject {
 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      QTimer::singleShot(0, [] {
        std::puts("shown");
        std::fflush(stdout);
        std::_Exit(0);
      });
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QDialog dialog;
  QLabel label(QStringLiteral("登录"), &dialog);
  ExitAfterPaint exitAfterPaint;
  dialog.installEventFilter(&exitAfterPaint);
  dialog.show();
  return application.exec();
}
