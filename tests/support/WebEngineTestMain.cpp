// main() for test programs that show pages in Qt WebEngine: a QApplication
// set up as the engine needs it, offscreen.
#include <gtest/gtest.h>

#include <QApplication>

#include "OwnFolders.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime looks these hooks up among the program's exported
// symbols, so they stay visible.
#define SANITIZER_HOOK extern "C" __attribute__((visibility("default"), used))

// Chromium inside Qt WebEngine frees some of its own objects with a sized
// delete whose size differs from the allocation (new-delete-type-mismatch,
// 88 bytes allocated, 24 freed, inside libQt6WebEngineCore at the first page
// load). AddressSanitizer would stop there, so this one check is off in
// these programs; every other check stays on.
SANITIZER_HOOK const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }

// Chromium and fontconfig keep some objects for the life of the process and
// never free them (about 3 to 8 KB, allocated on the engine's own tasks); on
// a real X display Qt's platform plugin leaves libdbus's buffer the same way.
// Only leaks whose allocation passes through those libraries are not
// reported; ours, made from our own calls, still are.
SANITIZER_HOOK const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif

// A program that needs a display of its own (a window manager, a tray)
// defines this; it runs before the application object exists and answers
// false when the display could not be had.
extern "C" __attribute__((weak)) bool ShipdeskPrepareTestDisplay();

int main(int argc, char** argv) {
  testing_support::EnterOwnFolders(argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (ShipdeskPrepareTestDisplay && !::testing::GTEST_FLAG(list_tests) && !ShipdeskPrepareTestDisplay()) return 1;
  // Test discovery and runs by hand happen outside CTest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
