// The version query: the newest client version and where its package lies,
// with the package's SHA-256 and the offer's signature.
#include "FormFields.h"
#include "OfferSigning.h"
#include "ReplyDocuments.h"
#include "UpdatePackages.h"
#include "simulator/ServiceSimulator.h"

namespace sim {
namespace {

simhttp::Reply Version(ServiceSimulator& simulator, const simhttp::Request& request, const std::string& baseUrl) {
  const FormFields query(request.Query());
  const SimulatorConfig& config = simulator.Config();
  if (query.Value("validation") != config.validationToken) return StatusReply(false, "3", "validation failed");
  std::string version;
  std::string packageCase;
  std::string signatureCase;
  simulator.WithState([&](ServiceSimulator::State& state) {
    version = state.offeredVersion.empty() ? config.serverVersion : state.offeredVersion;
    packageCase = state.packageCase;
    signatureCase = state.signatureCase;
  });
  const PackageOffer offer = OfferPackage(packageCase, baseUrl);
  std::string more = XmlElement("version", version) + XmlElement("package", offer.address);
  if (offer.sha256) more += XmlElement("sha256", *offer.sha256);
  const std::string name = offer.address.substr(offer.address.rfind('/') + 1);
  const std::string signature = OfferSignature(signatureCase, version, name, offer.sha256.value_or(""));
  if (!signature.empty()) more += XmlElement("signature", signature);
  return StatusReply(true, "0", "ok", more);
}

}  // namespace

void AddVersionService(std::map<std::string, ServiceSimulator::Service>& services) {
  services[kVersionPath] = Version;
}

}  // namespace sim
