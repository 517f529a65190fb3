// Shipdesk: the client program. The application object `theApp` does the
// work; this only makes the Qt application it runs in.
#include <QApplication>

#include <cstdlib>

#include "DemoRun.h"
#include "FVGroupApp.h"
#include "platform/PrivateFolder.h"

// Chromium inside Qt WebEngine frees some of its own objects with a sized
// delete whose size differs from the allocation; a sanitized build would stop
// at the first page load. Only this check is off. The runtime looks the hook
// up among the program's exported symbols, so it stays visible.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}
// Chromium and fontconfig keep some objects for the life of the process and
// never free them; leaks whose allocation passes through our own calls are
// still reported.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libQt6WebEngineCore.so\nleak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
  // The user's settings, logs, messages and labels are nobody else's.
  platform::KeepNewFilesPrivate();
  // libcurl brings GnuTLS along for its RTMP support, which this program never
  // uses, and GnuTLS sets itself up as it loads (random generator, PKCS #11
  // modules): about 0.6 MiB for nothing. Its users here, librtmp and libcups,
  // start it themselves when they need it. Set while the process is one thread.
  ::setenv("GNUTLS_NO_IMPLICIT_INIT", "1", 0);
  // Qt WebEngine shares one GL context between its views.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  InstallDemoHooks(theApp);
  return theApp.Run();
}
