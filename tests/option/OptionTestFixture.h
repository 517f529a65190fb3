#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "OptionTesting.h"
#include "WorkFolder.h"

// Each test starts like a fresh process in a fresh working folder, with the
// built-in deployment values (a provisioning file that does not exist) unless
// a test writes its own.
class OptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SHIPDESK_PROVISIONING", (folder.path() / "no-provisioning.ini").c_str(), 1);
    ::setenv("TMPDIR", folder.path().c_str(), 1);
    OptionTestingResetProcessState();
  }
  void TearDown() override {
    ::unsetenv("TMPDIR");
    ::unsetenv("SHIPDESK_PROVISIONING");
    OptionTestingResetProcessState();
  }

  COptionData& Data() { return COptionCtrl::GetOptionData(); }

  testing_support::WorkFolder folder;
};
