#include "WorkbookHelper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/HugePages.h"

extern char** environ;

namespace sheet {
namespace {

constexpr size_t kPipeBytes = 1 << 20;
constexpr char kTunables[] = "GLIBC_TUNABLES=";
// FreeXL makes many small allocations for a sheet's strings and cells:
// malloc backed by transparent huge pages, its heap grown 32 MiB at a time,
// takes far fewer page faults and system calls (about half the helper's time
// on a large sheet).
constexpr char kHugePageMalloc[] = "glibc.malloc.hugetlb=1:glibc.malloc.top_pad=33554432";

// The client's environment for the helper, with the malloc settings added to
// any tunables already set.
std::vector<std::string> HelperEnvironment() {
  std::vector<std::string> entries;
  bool added = false;
  for (char** entry = environ; *entry; ++entry) {
    std::string text = *entry;
    if (text.starts_with(kTunables)) {
      text += (text.size() > sizeof kTunables - 1 ? ":" : "") + std::string(kHugePageMalloc);
      added = true;
    }
    entries.push_back(std::move(text));
  }
  if (!added) entries.push_back(kTunables + std::string(kHugePageMalloc));
  return entries;
}

bool Get32(std::string_view& in, std::uint32_t& v) {
  if (in.size() < 4) return false;
  v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  in.remove_prefix(4);
  return true;
}

std::string HelperPath() {
  if (const char* path = std::getenv("SHIPDESK_SHEET_READER"); path && *path) return path;
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::path(".") : self.parent_path()) / "shipdesk-sheet-reader";
}

// Runs the helper; its whole standard output, or false when it failed,
// wrote too much or took too long.
bool RunHelper(const std::string& path, std::string& output) {
  int pipeFds[2];
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
  // A larger pipe lets the helper write on while the client copies (advice:
  // a system that refuses keeps the default).
  ::fcntl(pipeFds[0], F_SETPIPE_SZ, static_cast<int>(kPipeBytes));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string helper = HelperPath();
  char* argv[] = {const_cast<char*>(helper.c_str()), const_cast<char*>(path.c_str()), nullptr};
  std::vector<std::string> environment = HelperEnvironment();
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  if (spawned != 0) {
    ::close(pipeFds[0]);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kHelperSeconds);
  bool ok = true;
  // Read straight into the output, whose first guess is the workbook's size
  // (the grid's texts rarely take more room than the file).
  constexpr size_t kChunk = 256 << 10;
  std::error_code error;
  const auto fileSize = std::filesystem::file_size(path, error);
  platform::ReserveLarge(output, std::min<size_t>(error ? 0 : fileSize, kMaxHelperOutput) + kChunk);
  size_t used = 0;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd poller{pipeFds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&poller, 1, static_cast<int>(left.count())) <= 0) {
      ok = false;
      break;
    }
    // One byte past the limit is enough to know the helper wrote too much.
    // The output grows a chunk at a time and is read into up to its size.
    const size_t limit = kMaxHelperOutput + 1 - used;
    if (output.size() < used + std::min(kChunk, limit)) output.resize(used + std::min(kChunk, limit));
    const ssize_t got = ::read(pipeFds[0], output.data() + used, std::min(output.size() - used, limit));
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    used += static_cast<size_t>(got);
    if (used > kMaxHelperOutput) {
      ok = false;
      break;
    }
  }
  output.resize(used);
  ::close(pipeFds[0]);
  if (!ok) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool ParseWorkbookGrid(std::string wire, WorkbookGrid& grid) {
  grid = WorkbookGrid();
  std::string_view in = wire;
  std::uint32_t status = 0, rows = 0, columns = 0;
  if (in.substr(0, kMagicSize) != std::string_view(kMagic, kMagicSize)) return false;
  in.remove_prefix(kMagicSize);
  if (!Get32(in, status) || !Get32(in, rows) || !Get32(in, columns) || status > WorkbookGrid::kSheetRead) {
    return false;
  }
  const unsigned long long cells = static_cast<unsigned long long>(rows) * columns;
  // Every cell takes at least its 4-byte length; offsets fit 32 bits.
  if ((status != WorkbookGrid::kSheetRead && cells != 0) || cells > in.size() / 4 ||
      cells > static_cast<unsigned long long>(kMaxWorkbookCells) || wire.size() > UINT32_MAX) {
    return false;
  }
  WorkbookGrid parsed;
  parsed.cellStarts.reserve(static_cast<size_t>(cells));
  platform::AdviseHugePages(parsed.cellStarts.data(), static_cast<size_t>(cells) * sizeof(std::uint32_t));
  parsed.cellStarts.resize(static_cast<size_t>(cells));
  for (size_t i = 0; i < cells; ++i) {
    std::uint32_t length = 0;
    if (!Get32(in, length) || length > in.size()) return false;
    parsed.cellStarts[i] = static_cast<std::uint32_t>(in.data() - wire.data());
    in.remove_prefix(length);
  }
  if (!in.empty()) return false;
  parsed.status = static_cast<WorkbookGrid::Status>(status);
  parsed.rows = rows;
  parsed.columns = columns;
  parsed.wire = std::move(wire);
  grid = std::move(parsed);
  return true;
}

WorkbookGrid ReadWorkbookInHelper(const std::string& path) {
  WorkbookGrid grid;
  std::string output;
  if (RunHelper(path, output)) ParseWorkbookGrid(std::move(output), grid);
  return grid;
}

}  // namespace sheet
