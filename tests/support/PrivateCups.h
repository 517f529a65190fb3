#pragma once
// A CUPS scheduler of the test's own: its configuration, spool and socket in
// a fresh folder, CUPS_SERVER pointing at that socket, and a cups-pdf printer
// as its default, so printing tests never touch the machine's printers.
//
// cups-pdf reads its settings only from /etc/cups; a printer whose device is
// cups-pdf:/NAME reads /etc/cups/cups-pdf-NAME.conf. The scheduler writes one
// such file for its own NAME (its output folder inside the test's folder) and
// removes it when it stops. cupsd and cups-pdf need root, as in CI; without
// root Usable() is false and the tests skip.
//
// With a spool size the scheduler's spool is a tmpfs of that size, mounted in
// a mount namespace of the scheduler's own: it goes with the scheduler, even
// one that is killed, and nothing else sees it.

#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CommandOutput.h"
#include "platform/ProgramRun.h"

namespace testing_support {

struct PrivateCupsOptions {
  long spoolBytes = 0;  // 0: the spool is a folder; else a tmpfs of this size
};

class PrivateCups {
 public:
  static constexpr char kPrinter[] = "ShipdeskLabels";
  using Options = PrivateCupsOptions;

  explicit PrivateCups(Options options = {}) : m_options(options) {
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/sbin/cupsd") ||
        !std::filesystem::exists("/usr/lib/cups/backend/cups-pdf")) {
      return;
    }
    RemoveLeftConfigs();
    std::random_device random;
    m_instance = "shipdesktest" + std::to_string(::getpid()) + "x" + std::to_string(random() % 100000);
    std::string pattern = "/tmp/sdcups-XXXXXX";  // short: the socket path has a size limit
    m_root = ::mkdtemp(pattern.data());
    ::chmod(m_root.c_str(), 0755);  // filters run as the scheduler's user "lp"
    for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "out", "cups-pdf"}) {
      std::filesystem::create_directories(m_root / sub);
      ::chmod((m_root / sub).c_str(), 0755);
    }
    Write(m_root / "conf/cupsd.conf",
          "Listen " + Socket() +
              "\nLogLevel warn\nWebInterface No\nDefaultAuthType None\nMaxJobs 0\nPreserveJobHistory Yes\n"
              // Printers and jobs saved at once, so a killed scheduler comes back with them.
              "DirtyCleanInterval 0\n"
              // Every request in the access log: tests see what a client asked (Answered).
              "AccessLogLevel all\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
    // The logs belong here, not in cupsd.conf: there the scheduler ignores
    // them and writes into the machine's /var/log/cups. FileDevice allows the
    // discarding printer (file:/dev/null).
    Write(m_root / "conf/cups-files.conf",
          "ServerRoot " + (m_root / "conf").string() + "\nRequestRoot " + (m_root / "spool").string() +
              "\nTempDir " + (m_root / "spool/tmp").string() + "\nCacheDir " + (m_root / "cache").string() +
              "\nStateDir " + (m_root / "state").string() + "\nErrorLog " + (m_root / "log/error_log").string() +
              "\nAccessLog " + (m_root / "log/access_log").string() + "\nPageLog " +
              (m_root / "log/page_log").string() +
              "\nFileDevice Yes\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n");
    // cups-pdf's own spool and log are here too, not in /var.
    Write(ConfigOfPdfPrinter(), "Out " + OutputFolder().string() + "\nLabel 0\nSpool " + (m_root / "cups-pdf").string() +
                                    "\nLogdir " + (m_root / "log").string() + "\n");
    ::setenv("CUPS_SERVER", Socket().c_str(), 1);
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
    m_running = Start() && AddPrinter(kPrinter) && SetDefault(kPrinter);
  }

  ~PrivateCups() {
    Stop(SIGTERM);
    if (!m_instance.empty()) {
      std::error_code ec;
      std::filesystem::remove(ConfigOfPdfPrinter(), ec);
      std::filesystem::remove_all(m_root, ec);
      ::unsetenv("CUPS_SERVER");
    }
  }
  PrivateCups(const PrivateCups&) = delete;
  PrivateCups& operator=(const PrivateCups&) = delete;

  bool Usable() const { return m_running; }
  std::string Socket() const { return (m_root / "cups.sock").string(); }
  std::filesystem::path OutputFolder() const { return m_root / "out"; }

  // A cups-pdf printer writing into OutputFolder().
  bool AddPrinter(const std::string& name) {
    return Admin({"-p", name, "-v", "cups-pdf:/" + m_instance, "-E", "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"});
  }
  bool SetDefault(const std::string& name) { return Admin({"-d", name}); }
  bool RemovePrinter(const std::string& name) { return Admin({"-x", name}); }
  // A raw printer that writes to /dev/null: its jobs complete at once.
  bool AddDiscardingPrinter(const std::string& name) {
    return Admin({"-p", name, "-v", "file:/dev/null", "-E", "-m", "raw"});
  }
  // New jobs of `name` wait, held, until released (or not).
  bool HoldNewJobs(const std::string& name, bool hold) {
    return Admin({"-p", name, "-o", std::string("job-hold-until-default=") + (hold ? "indefinite" : "no-hold")});
  }
  // Releases the held job `id` (as lpstat names it: PRINTER-N).
  static bool Release(const std::string& id) { return platform::RunProgram("lp", {"-i", id, "-H", "resume"}, 20000) == 0; }
  // Stops or starts the queue (a paused printer, paper out).
  static bool Enable(const std::string& name, bool enable) {
    return platform::RunProgram(enable ? "cupsenable" : "cupsdisable", {name}, 20000) == 0;
  }
  static bool CancelAll() { return platform::RunProgram("cancel", {"-a"}, 20000) == 0; }

  // The ids (PRINTER-N) of the jobs not finished, oldest first.
  static std::vector<std::string> UnfinishedJobs() { return FirstWords("lpstat -o 2>/dev/null"); }
  // The ids of the finished ones (completed, cancelled or aborted) of `name`.
  static std::vector<std::string> FinishedJobs(const std::string& name) {
    return FirstWords("lpstat -W completed -o '" + name + "' 2>/dev/null");
  }

  // How many requests of the IPP operation `operation` ("Get-Job-Attributes")
  // the scheduler has answered, as its access log has them.
  size_t Answered(const std::string& operation) const {
    std::ifstream log(m_root / "log/access_log");
    size_t count = 0;
    for (std::string line; std::getline(log, line);) count += line.find(" " + operation + " ") != std::string::npos;
    return count;
  }

  // Ends the scheduler as a crash would (SIGKILL); its jobs stay in its spool.
  void Kill() { Stop(SIGKILL); }
  // Starts the scheduler again with its configuration, printers and spool.
  bool Restart() { return Start(); }
  // Fills the spool up to `room` bytes, and empties it again (a spool of a
  // given size only).
  bool FillSpool(long room = 0) const {
    if (m_options.spoolBytes <= 0 || m_pid <= 0) return false;
    FILE* file = std::fopen(SpoolFiller().c_str(), "ab");
    if (!file) return false;
    std::setvbuf(file, nullptr, _IONBF, 0);
    const std::string block(4096, 'x');
    errno = 0;
    while (std::fwrite(block.data(), 1, block.size(), file) == block.size()) {
    }
    bool full = errno == ENOSPC;
    const long size = std::ftell(file);
    std::fclose(file);
    if (full && room > 0) full = size >= room && ::truncate(SpoolFiller().c_str(), size - room) == 0;
    return full;
  }
  bool EmptySpool() const { return m_pid > 0 && std::remove(SpoolFiller().c_str()) == 0; }

  // The PDFs printed so far.
  std::vector<std::filesystem::path> Printed() const {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(OutputFolder(), ec)) {
      if (entry.path().extension() == ".pdf") found.push_back(entry.path());
    }
    return found;
  }
  // Waits (bounded) until at least `count` PDFs are there and no job is left.
  bool WaitForPrinted(size_t count, int limitMs = 30000) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (std::chrono::steady_clock::now() < end) {
      if (Printed().size() >= count && !Busy()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  // Starts cupsd and waits (bounded) for its socket.
  bool Start() {
    const std::string conf = (m_root / "conf/cupsd.conf").string();
    const std::string files = (m_root / "conf/cups-files.conf").string();
    const std::string spool = (m_root / "spool").string();
    const std::string spoolTemp = (m_root / "spool/tmp").string();
    const std::string tmpfsOptions = "size=" + std::to_string(m_options.spoolBytes) + ",mode=0755";
    m_pid = ::fork();
    if (m_pid == 0) {
      // The scheduler ends with the test, even one that crashes, and keeps
      // none of the test's output open.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int null = ::open("/dev/null", O_RDWR);
      for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
      if (m_options.spoolBytes > 0 &&
          (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
           ::mount("tmpfs", spool.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, tmpfsOptions.c_str()) != 0 ||
           ::mkdir(spoolTemp.c_str(), 0755) != 0)) {
        ::_exit(126);
      }
      ::execl("/usr/sbin/cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return m_pid > 0 && WaitForSocket();
  }

  // The tmpfs is in the scheduler's mount namespace, seen through its root.
  std::string SpoolFiller() const {
    return "/proc/" + std::to_string(m_pid) + "/root" + (m_root / "spool/filler").string();
  }

  void Stop(int signal) {
    if (m_pid <= 0) return;
    ::kill(m_pid, signal);
    ::waitpid(m_pid, nullptr, 0);
    m_pid = -1;
  }

  // The first word of each line `command` prints.
  static std::vector<std::string> FirstWords(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream lines(CommandOutput(command));
    for (std::string line; std::getline(lines, line);) {
      const size_t end = line.find_first_of(" \t");
      if (end != 0) words.push_back(line.substr(0, end));
    }
    return words;
  }

  // Settings files of schedulers whose test process is gone (killed before
  // it could clean up).
  static void RemoveLeftConfigs() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/etc/cups", ec)) {
      const std::string name = entry.path().filename().string();
      constexpr char kPrefix[] = "cups-pdf-shipdesktest";
      if (!name.starts_with(kPrefix)) continue;
      const long pid = std::strtol(name.c_str() + sizeof kPrefix - 1, nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) std::filesystem::remove(entry.path(), ec);
    }
  }

  static void Write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  }
  std::filesystem::path ConfigOfPdfPrinter() const { return "/etc/cups/cups-pdf-" + m_instance + ".conf"; }

  bool Admin(std::vector<std::string> args) const { return platform::RunProgram("lpadmin", args, 20000) == 0; }

  // Jobs still pending or printing.
  bool Busy() const { return platform::RunProgram("sh", {"-c", "test -n \"$(lpstat -o)\""}, 10000) == 0; }

  bool WaitForSocket() const {
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return false;  // it could not start
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      const std::string path = Socket();
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
      const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      ::close(fd);
      if (connected) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  Options m_options;
  std::string m_instance;
  std::filesystem::path m_root;
  pid_t m_pid = -1;
  bool m_running = false;
};

}  // namespace testing_support
