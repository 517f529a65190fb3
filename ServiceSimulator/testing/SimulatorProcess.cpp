#include "SimulatorProcess.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

#include "Fetchkit.h"

extern char** environ;

namespace simtest {
namespace {

constexpr int kStartTimeoutMs = 10000;

// Reads the "port N" line from the program's output within the time limit.
std::uint16_t ReadPortLine(int fd) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartTimeoutMs);
  while (std::chrono::steady_clock::now() < deadline && line.find('\n') == std::string::npos) {
    pollfd readable{fd, POLLIN, 0};
    if (::poll(&readable, 1, 100) <= 0) continue;
    char c = 0;
    if (::read(fd, &c, 1) != 1) break;
    line += c;
  }
  if (!line.starts_with("port ")) return 0;
  return static_cast<std::uint16_t>(std::atoi(line.c_str() + 5));
}

// The exit status, or -1 when the program did not end in time.
int WaitForExit(pid_t pid, int timeoutMs) {
  for (int waited = 0; waited < timeoutMs; waited += 10) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

}  // namespace

SimulatorProcess::SimulatorProcess() {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  char program[] = SHIPDESK_SIMULATOR_PROGRAM;
  char portOption[] = "--port";
  char anyPort[] = "0";
  char* argv[] = {program, portOption, anyPort, nullptr};
  const int spawned = ::posix_spawn(&m_pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    m_pid = -1;
    ::close(pipeFds[0]);
    return;
  }
  m_port = ReadPortLine(pipeFds[0]);
  ::close(pipeFds[0]);
}

SimulatorProcess::~SimulatorProcess() { Stop(); }

int SimulatorProcess::Stop() {
  if (m_pid <= 0) return -1;
  ::kill(m_pid, SIGTERM);
  const int status = WaitForExit(m_pid, 5000);
  if (status == -1) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
  m_pid = -1;
  m_port = 0;
  return status;
}

std::string SimulatorProcess::HostPort() const { return "127.0.0.1:" + std::to_string(m_port); }
std::string SimulatorProcess::BaseUrl() const { return "http://" + HostPort(); }

std::string SimulatorProcess::Encode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::vector<std::pair<std::string, std::string>> SimulatorProcess::SplitForm(const std::string& body) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::stringstream pieces(body);
  for (std::string pair; std::getline(pieces, pair, '&');) {
    const std::size_t equals = pair.find('=');
    fields.emplace_back(pair.substr(0, equals), equals == std::string::npos ? "" : pair.substr(equals + 1));
  }
  return fields;
}

std::string SimulatorProcess::Get(const std::string& pathAndQuery) const {
  CFetchkit fetch;
  char* response = nullptr;
  fetch.DoGet((BaseUrl() + pathAndQuery).c_str(), &response, nullptr, false, false);
  std::string text = response ? response : "";
  CFetchkit::ReleaseResponse(&response);
  return text;
}

std::string SimulatorProcess::Post(const std::string& path, const std::map<std::string, std::string>& fields) const {
  CFetchkit fetch;
  for (const auto& [name, value] : fields) fetch.AddParam(name.c_str(), Encode(value).c_str());
  if (fields.empty()) fetch.AddParam("go", "1");  // a POST needs a body
  char* response = nullptr;
  fetch.DoPost((BaseUrl() + path).c_str(), &response, nullptr, false, false);
  std::string text = response ? response : "";
  CFetchkit::ReleaseResponse(&response);
  return text;
}

std::vector<SimRequest> SimulatorProcess::Requests() const {
  std::vector<SimRequest> requests;
  std::stringstream list(Get("/__sim/requests"));
  for (std::string line; std::getline(list, line);) {
    const std::string index = line.substr(0, line.find('\t'));
    const std::string record = Get("/__sim/request?index=" + index);
    const std::size_t space = record.find(' ');
    const std::size_t newline = record.find('\n');
    if (space == std::string::npos || newline == std::string::npos) continue;
    requests.push_back({record.substr(0, space), record.substr(space + 1, newline - space - 1),
                        record.substr(newline + 1)});
  }
  return requests;
}

void SimulatorProcess::ClearRequests() const { Post("/__sim/clear", {}); }
void SimulatorProcess::Reset() const { Post("/__sim/reset", {}); }

bool SimulatorProcess::OfferUpdate(const std::string& version, const std::string& packageCase,
                                   const std::string& signatureCase) const {
  return Post("/__sim/update", {{"version", version}, {"package", packageCase}, {"signature", signatureCase}}) ==
         "offered\n";
}

std::string SimulatorProcess::UpdateKey() const {
  std::string key = Get("/__sim/update-key");
  if (!key.empty() && key.back() == '\n') key.pop_back();
  return key;
}

bool SimulatorProcess::Script(const std::string& path, const std::string& mode, const std::string& body,
                              const std::map<std::string, std::string>& extra) const {
  std::map<std::string, std::string> fields = extra;
  fields["path"] = path;
  fields["mode"] = mode;
  fields["body"] = body;
  return Post("/__sim/script", fields) == "scripted\n";
}

}  // namespace simtest
