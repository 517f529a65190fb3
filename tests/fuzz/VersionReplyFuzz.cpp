// Any bytes as the version service's reply: read as the update checker
// reads it, then the package name taken from the address it gives and the
// offer's signature checked. No crash, an offer is always one the checker
// can hold, and no offer verifies with a key nobody has the secret of.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "UpdateSignature.h"
#include "VersionReply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  VERSION_OFFER offer;
  if (!ReadVersionReply(text.c_str(), offer)) return 0;
  if (offer.version.empty() || offer.version.size() > 32 || offer.packageUrl.empty() ||
      offer.packageUrl.size() > 1024 || (!offer.digest.empty() && offer.digest.size() != 64)) {
    std::abort();
  }
  const CString name = update::PackageFileName(offer.packageUrl);
  if (name == "." || name == ".." || name.find('/') != CString::npos) std::abort();
  if (offer.signature.size() > 256) std::abort();
  // A public key whose secret was thrown away when it was made.
  const std::string key = "Lx2kaNXypzT+YDyHRgWNm2RoQpTR+Ug7niK0Lt0n/aM=";
  if (update::VerifyOffer(key, offer.signedVersion, name, offer.digest, offer.signature) == update::OfferCheck::Signed) {
    std::abort();
  }
  return 0;
}
