// main() for test programs that need a QApplication (widgets, offscreen).
#include <gtest/gtest.h>

#include <QApplication>

#include "OwnFolders.h"

int main(int argc, char** argv) {
  testing_support::EnterOwnFolders(argv);
  ::testing::InitGoogleTest(&argc, argv);
  // Test discovery runs the program outside CTest's environment too.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
