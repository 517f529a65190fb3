#pragma once
// For tests: the shipdesk-simulator program started on a free loopback port
// for the lifetime of this object (killed and reaped by the destructor), and
// its control paths. Every wait is bounded.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace simtest {

struct SimRequest {
  std::string method;
  std::string target;
  std::string body;
};

class SimulatorProcess {
 public:
  SimulatorProcess();
  ~SimulatorProcess();
  SimulatorProcess(const SimulatorProcess&) = delete;
  SimulatorProcess& operator=(const SimulatorProcess&) = delete;

  bool Running() const { return m_port != 0; }
  // Ends the program with SIGTERM (SIGKILL after 5 s) and returns its exit
  // status; -1 when it had to be killed or never ran. The destructor calls it.
  int Stop();
  std::uint16_t Port() const { return m_port; }
  std::string BaseUrl() const;            // "http://127.0.0.1:<port>"
  std::string HostPort() const;           // "127.0.0.1:<port>"

  // Requests to service paths, in arrival order.
  std::vector<SimRequest> Requests() const;
  void ClearRequests() const;
  // Scripts the answer of `path` (see the simulator's README): mode reply,
  // status, slow, cutoff or silent, with extra fields such as status or delay_ms.
  bool Script(const std::string& path, const std::string& mode, const std::string& body = {},
              const std::map<std::string, std::string>& extra = {}) const;
  void Reset() const;
  // The version service announces `version` with the package case
  // `packageCase` and the signature case `signatureCase` (see the README)
  // until the next Reset.
  bool OfferUpdate(const std::string& version, const std::string& packageCase = {},
                   const std::string& signatureCase = {}) const;
  // Base64 of the public key the simulator signs its offers with.
  std::string UpdateKey() const;

  // Form-encodes every byte but letters and digits.
  static std::string Encode(const std::string& text);
  // A form body split into its fields, in order, values still encoded.
  static std::vector<std::pair<std::string, std::string>> SplitForm(const std::string& body);

 private:
  std::string Get(const std::string& pathAndQuery) const;
  std::string Post(const std::string& path, const std::map<std::string, std::string>& fields) const;

  pid_t m_pid = -1;
  std::uint16_t m_port = 0;
};

}  // namespace simtest
