// main() for test programs without a QApplication.
#include <gtest/gtest.h>

#include "OwnFolders.h"

int main(int argc, char** argv) {
  testing_support::EnterOwnFolders(argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
