#include "OptionData.h"

#include "Provisioning.h"

namespace {

CString HttpAddress(const std::string& server, const char* pathAndQuery) {
  return "http://" + server + pathAndQuery;
}

}  // namespace

COptionData::COptionData() {
  const CProvisioning& deployment = CProvisioning::Get();
  const std::string& auth = deployment.AuthServer();
  const std::string& order = deployment.OrderServer();

  m_server.MachprintUpdateUrl = HttpAddress(auth, "/Auth/UI5/additionApp/updateUserMac.action");
  m_server.UserPermissionUrl = HttpAddress(auth, "/Auth/UI5/additionApp/macverify.action");
  m_server.UpdateClientName = "UpdateAgent.exe";
  m_server.UpdateClientUrl = HttpAddress(
      order, "/cus_order/order_interface/interface_file_version.php?at_name=deskclient&validation=") +
      deployment.ValidationToken();
  m_server.AccountLoginUrl = HttpAddress(order, "/cus_order/l_in_khd_cust.php");
  m_server.UserOsUpdatetUrl = HttpAddress(auth, "/UI5MDM/MDM/authApp/changeEnvironment.action");

  // The Ghostscript console program on this system.
  m_user.GhostScriptPath = "gs";
}

COptionData::COptionData(const COptionData& other) = default;
COptionData& COptionData::operator=(const COptionData& other) = default;
COptionData::~COptionData() = default;
