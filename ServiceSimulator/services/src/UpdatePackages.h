#pragma once
// The update packages the version service points at, one case per path:
// the harmless stand-in script and the ways a download can go wrong.

#include <optional>
#include <string>

namespace sim {

// What the version reply announces for a package case: the package's
// address and its SHA-256 (none for the case without a digest).
struct PackageOffer {
  std::string address;
  std::optional<std::string> sha256;
};

// An unknown case offers the stand-in script.
PackageOffer OfferPackage(const std::string& packageCase, const std::string& baseUrl);

// The stand-in package: a shell script that appends one line to
// kPackageRecordFile in its working folder and changes nothing else.
std::string PackageScript();
inline constexpr char kPackageRecordFile[] = "update-package-ran.txt";

// The package case "fds": the stand-in that first writes `ls -l` of the
// descriptors it was started with into kDescriptorListFile, then records
// that it ran.
std::string DescriptorListingScript();
inline constexpr char kDescriptorListFile[] = "update-package-fds.txt";

}  // namespace sim
