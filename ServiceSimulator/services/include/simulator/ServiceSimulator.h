#pragma once
// The company's services on loopback: login, login-type list, permission
// check, hardware-identity update, version query, the portal's pages and the
// session keep-alive, every one reachable on
// every listening port (the real deployment splits them over two hosts).
//
// Every request to a service path is logged (method, target, exact body), and
// tests can replace the answer of any path with a scripted reply: a given
// text, an error status, a slow, cut-off or missing reply. The control paths
// under /__sim/ expose this over HTTP (docs in ServiceSimulator/README.md).
//
// New services are added as further entries of the service table.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "simhttp/Server.h"

namespace sim {

struct SimulatorConfig {
  // The demo account.
  std::string demoUser = "demo";
  std::string demoPassword = "demo1234";
  std::string demoCustomerId = "C10001";
  // The login-type service answers only a client that sends the MD5 of this key.
  std::string clientKey = "Sd7kQ2mX9pLw4RtZ8vNc3HyB6jFa1UeG5oKs0iTq";
  // The version service answers only this validation token.
  std::string validationToken = "LoopbackToken016";
  std::string serverVersion = "1.0.0.0";
  // The label service's key: jmm is the MD5 hex of order_id and this text.
  std::string labelKey = "LoopbackLabel15";
};

struct RecordedRequest {
  std::string method;
  std::string target;  // path and query as sent
  std::string body;    // exact bytes
};

// Paths of the services.
inline constexpr char kLoginPath[] = "/cus_order/l_in_khd_cust.php";
inline constexpr char kLoginTypesPath[] = "/cus_order/login_types.php";
inline constexpr char kPermissionPath[] = "/Auth/UI5/additionApp/macverify.action";
inline constexpr char kIdentityUpdatePath[] = "/Auth/UI5/additionApp/updateUserMac.action";
inline constexpr char kVersionPath[] = "/cus_order/order_interface/interface_file_version.php";
inline constexpr char kPackagePath[] = "/download/ShipdeskSetup.exe";
inline constexpr char kPortalHomePath[] = "/portal/home";
inline constexpr char kPortalOrdersPath[] = "/portal/orders";
inline constexpr char kPortalShipPath[] = "/portal/ship";
inline constexpr char kPortalPrintPath[] = "/portal/print";
// The order-import page (the login reply's MailImportUrl).
inline constexpr char kPortalImportPath[] = "/portal/import";
inline constexpr char kKeepAlivePath[] = "/session/keepalive";
// The waybill query page (the login reply's QueryLink) and the server menu's
// icons: <folder><name>_16.bmp and _24.bmp for order, ship, print and query.
inline constexpr char kWaybillQueryPath[] = "/portal/query";
inline constexpr char kMenuIconFolder[] = "/portal/icons/";
inline constexpr char kControlPrefix[] = "/__sim/";
// The order-file SOAP service and its namespace.
inline constexpr char kOrderFilePath[] = "/soap/orderfile";
inline constexpr char kOrderFileNamespace[] = "http://tempuri.org/ns.xsd";
// The label PDF over HTTP, and the customer's local print service.
inline constexpr char kLabelPdfPath[] = "/label/pdf";
inline constexpr char kPrintDirectPath[] = "/fvportal/service/mailpx/printDirect.pdf";
inline constexpr char kPrintServiceHomePath[] = "/fvportal/";
// The home page's title (UTF-8).
inline constexpr char kPortalTitle[] = "寄件门户";

class ServiceSimulator {
 public:
  explicit ServiceSimulator(SimulatorConfig config = {});
  ~ServiceSimulator();
  ServiceSimulator(const ServiceSimulator&) = delete;
  ServiceSimulator& operator=(const ServiceSimulator&) = delete;

  // Opens one more listener on 127.0.0.1 (0: a free port) serving everything.
  // Returns the port, 0 when it cannot listen.
  std::uint16_t Listen(std::uint16_t port);
  void Stop();

  std::vector<RecordedRequest> Requests() const;
  void ClearRequests();

  // From now on `path` (any method) answers with `reply`, until Unscript or Reset.
  void Script(const std::string& path, simhttp::Reply reply);
  void Unscript(const std::string& path);
  // Scripts, log, known machines and sessions all forgotten.
  void Reset();

  const SimulatorConfig& Config() const { return m_config; }

  // The services' shared memory: machines whose identity was uploaded, and
  // the sessions handed out.
  struct State {
    std::set<std::string> knownMachines;           // "user|mac|cpu|board|disk"
    std::map<std::string, std::string> sessions;  // session id -> user
    // The version service's offer (POST /__sim/update): the version it
    // announces (empty: the configured one), the package case it names and
    // how its signature is made.
    std::string offeredVersion;
    std::string packageCase;
    std::string signatureCase;
    std::set<std::string> newsSent;               // sessions whose keep-alive carried a message
  };
  // Runs `work` under the state lock.
  void WithState(const std::function<void(State&)>& work);

  // What a service sees besides the request: the listener's base address.
  using Service = std::function<simhttp::Reply(ServiceSimulator&, const simhttp::Request&, const std::string& baseUrl)>;

 private:
  simhttp::Reply Serve(const simhttp::Request& request, const std::string& baseUrl);
  void RouteOnAll(const std::string& path);
  void RouteOn(simhttp::Server& server, const std::string& path);

  const SimulatorConfig m_config;
  std::map<std::string, Service> m_services;  // path -> service; fixed after construction

  mutable std::mutex m_lock;  // everything below
  std::vector<RecordedRequest> m_log;
  std::map<std::string, simhttp::Reply> m_scripts;
  State m_state;
  std::vector<std::unique_ptr<simhttp::Server>> m_servers;
};

// The service tables (one file each).
void AddAccountServices(std::map<std::string, ServiceSimulator::Service>& services);
void AddIdentityServices(std::map<std::string, ServiceSimulator::Service>& services);
void AddVersionService(std::map<std::string, ServiceSimulator::Service>& services);
void AddPortalServices(std::map<std::string, ServiceSimulator::Service>& services);
void AddMenuServices(std::map<std::string, ServiceSimulator::Service>& services);
void AddOrderFileService(std::map<std::string, ServiceSimulator::Service>& services);
void AddLabelServices(std::map<std::string, ServiceSimulator::Service>& services);
void AddUpdatePackages(std::map<std::string, ServiceSimulator::Service>& services);
// The /__sim/ control paths; nullopt-like NotFound for an unknown one.
simhttp::Reply AnswerControl(ServiceSimulator& simulator, const simhttp::Request& request);

}  // namespace sim
