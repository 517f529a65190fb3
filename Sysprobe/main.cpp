// Sysprobe: shows the machine's hardware identity (adapter address, processor
// id, board serial) as the client reports it. No options, no files, no network.
#include <QApplication>

#include "SysprobeApp.h"
#include "platform/PrivateFolder.h"

int main(int argc, char** argv) {
  // Whatever the libraries save for the user (caches) is nobody else's.
  platform::KeepNewFilesPrivate();
  QApplication application(argc, argv);
  theApp.InitInstance();
  return 0;
}
