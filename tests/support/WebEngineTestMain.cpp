// main() for test programs that show pages in Qt WebEngine: a QApplication
// set up as the engine needs it, offscreen.
#include <gtest/gtest.h>

#include <QApplication>

// Chromium inside Qt WebEngine frees some of its own objects with a sized
// delete whose size differs from the allocation (reported from
// libQt6WebEngineCore as new-delete-type-mismatch at the first page load).
// AddressSanitizer would stop there, so this one check is off in these
// programs; every other check stays on.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery and runs by hand happen outside CTest's environment.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
