// The version query: the newest client version and where its package lies.
#include "FormFields.h"
#include "ReplyDocuments.h"
#include "simulator/ServiceSimulator.h"

namespace sim {
namespace {

simhttp::Reply Version(ServiceSimulator& simulator, const simhttp::Request& request, const std::string& baseUrl) {
  const FormFields query(request.Query());
  const SimulatorConfig& config = simulator.Config();
  if (query.Value("validation") != config.validationToken) return StatusReply(false, "3", "validation failed");
  return StatusReply(true, "0", "ok",
                     XmlElement("version", config.serverVersion) + XmlElement("package", baseUrl + kPackagePath));
}

}  // namespace

void AddVersionService(std::map<std::string, ServiceSimulator::Service>& services) {
  services[kVersionPath] = Version;
}

}  // namespace sim
