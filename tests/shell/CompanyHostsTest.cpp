// Which addresses count as the company's: the hosts of the service addresses
// and those the provisioning file lists under TrustedHosts.
#include <gtest/gtest.h>

#include <QUrl>

#include <cstdlib>

#include "CompanyHosts.h"
#include "OptionTesting.h"
#include "WorkFolder.h"

namespace {

TEST(CompanyHosts, ListedHostsAreSplitAtCommasSemicolonsAndWhiteSpace) {
  testing_support::WorkFolder folder;
  const auto file = folder.path() / "provisioning.ini";
  testing_support::WriteFileBytes(
      file, "[Provisioning]\r\nTrustedHosts= A.example,b.example;c.example\td.example ,, ;e.example\r\n");
  ::setenv("SHIPDESK_PROVISIONING", file.c_str(), 1);
  OptionTestingResetProcessState();

  const struct {
    const char* address;
    bool company;
  } cases[] = {
      {"http://a.example/portal", true},  {"https://b.example/", true}, {"http://c.example/", true},
      {"http://d.example/", true},        {"http://e.example/", true}, {"http://f.example/", false},
      {"ftp://a.example/", false},        {"http://example/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsCompanyAddress(QUrl(QString::fromUtf8(c.address))), c.company) << c.address;
  // Empty pieces between separators name no host.
  EXPECT_FALSE(CompanyHosts().contains(QString()));

  ::unsetenv("SHIPDESK_PROVISIONING");
  OptionTestingResetProcessState();
}

}  // namespace
