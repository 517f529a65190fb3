// Any bytes as the company-address check: the first line is the provisioning
// file's TrustedHosts list, the rest the address a page or a server names
// (code page 936).
#include <stdlib.h>

#include <QUrl>

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "CompanyHosts.h"
#include "FuzzCheck.h"
#include "FuzzScratchFile.h"
#include "OptionCtrl.h"
#include "platform/gui/QtText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = MakeFuzzScratchFile("company_address_fuzz");
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t newline = text.find('\n');
  const CString address = newline == std::string::npos ? CString() : text.substr(newline + 1);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "[Provisioning]\nTrustedHosts=" << text.substr(0, newline)
                                                          << "\n";
  ::setenv("SHIPDESK_PROVISIONING", path.c_str(), 1);
  OptionTestingResetProcessState();

  const QStringList hosts = CompanyHosts();
  for (const QString& host : hosts) {
    FUZZ_CHECK(!host.isEmpty() && host == host.toLower() && hosts.count(host) == 1);
  }

  const QUrl url(platform::gui::AnsiToQString(address), QUrl::StrictMode);
  const bool company = IsCompanyAddress(address);
  FUZZ_CHECK(company == IsCompanyAddress(url));
  if (company) {
    FUZZ_CHECK(url.scheme() == u"http" || url.scheme() == u"https");
    FUZZ_CHECK(hosts.contains(url.host().toLower()));
  }
  return 0;
}
