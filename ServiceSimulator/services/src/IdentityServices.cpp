// The permission check and the hardware-identity update. A machine is known
// for an account once its identity was uploaded, so a first login is refused
// and uploads, and the next one is granted.
#include "FormFields.h"
#include "ReplyDocuments.h"
#include "simulator/ServiceSimulator.h"

namespace sim {
namespace {

std::string MachineKey(const FormFields& form) {
  return form.Value("userId") + "|" + form.Value("mac") + "|" + form.Value("cpuId") + "|" +
         form.Value("mainboardId") + "|" + form.Value("diskSn");
}

simhttp::Reply Permission(ServiceSimulator& simulator, const simhttp::Request& request, const std::string&) {
  const FormFields form(request.body);
  if (form.Value("userId").empty()) return StatusReply(false, "1", "userId missing");
  bool known = false;
  simulator.WithState([&](ServiceSimulator::State& state) { known = state.knownMachines.count(MachineKey(form)); });
  return known ? StatusReply(true, "0", "machine verified") : StatusReply(false, "2", "machine not registered");
}

simhttp::Reply IdentityUpdate(ServiceSimulator& simulator, const simhttp::Request& request, const std::string&) {
  const FormFields form(request.body);
  if (form.Value("userId").empty()) return StatusReply(false, "1", "userId missing");
  simulator.WithState([&](ServiceSimulator::State& state) { state.knownMachines.insert(MachineKey(form)); });
  return StatusReply(true, "0", "identity stored");
}

}  // namespace

void AddIdentityServices(std::map<std::string, ServiceSimulator::Service>& services) {
  services[kPermissionPath] = Permission;
  services[kIdentityUpdatePath] = IdentityUpdate;
}

}  // namespace sim
