#pragma once
// The whole client (ClientTest) with a CUPS scheduler of the test suite's
// own, so labels really print (PrivateCups.h: skipped where it cannot run).

#include "AppTestSupport.h"
#include "PrivateCups.h"

namespace apptest {

class ClientWithPrinterTest : public ClientTest {
 protected:
  static void SetUpTestSuite() {
    ClientTest::SetUpTestSuite();
    cups = new testing_support::PrivateCups();
  }
  static void TearDownTestSuite() {
    delete cups;
    cups = nullptr;
    ClientTest::TearDownTestSuite();
  }

  static inline testing_support::PrivateCups* cups = nullptr;
};

}  // namespace apptest
