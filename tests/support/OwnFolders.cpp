// own_folders PROGRAM [ARGUMENT...]
//
// Runs one test program with folders of its own, so nothing a test, the
// client under test or a library (Qt, the web engine, fontconfig, openbox)
// writes for "the user" lands in the folders of the person or CI session
// that runs the suite: HOME, the XDG config, cache, data and state homes,
// XDG_RUNTIME_DIR (where the client keeps its import result, its update lock
// and its single-instance socket) and TMPDIR all point into one fresh folder
// in /tmp, and the session bus address points into that runtime folder too,
// where nothing listens. The folder is in /tmp whatever the caller's TMPDIR
// says: tests make folders in their TMPDIR and sockets in those, and a unix
// socket's path holds at most 107 bytes. The folder goes when
// the program has ended, however it ended; one left by a launcher that was
// killed goes at the next start. SHIPDESK_TEST_OWN_FOLDERS names the folder,
// so a test program started by hand knows it already runs inside one.
//
// The program's exit code is the launcher's; a program ended by a signal
// ends the launcher with the same signal, so CTest reports the crash.

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr char kPrefix[] = "shipdesk-own-";
volatile sig_atomic_t g_child = 0;

// Removes `path` and all below it, giving our own folders back the rights a
// test may have taken from them (a read-only folder is a test case too).
void RemoveTree(const std::string& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return;
  if (!S_ISDIR(status.st_mode)) {
    ::unlink(path.c_str());
    return;
  }
  ::chmod(path.c_str(), 0700);
  if (DIR* folder = ::opendir(path.c_str())) {
    while (const dirent* entry = ::readdir(folder)) {
      if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
      RemoveTree(path + "/" + entry->d_name);
    }
    ::closedir(folder);
  }
  ::rmdir(path.c_str());
}

// Folders of launchers that are gone (killed at a time limit, say): named
// with their launcher's process id, owned by this user.
void RemoveLeftFolders(const std::string& base) {
  DIR* folder = ::opendir(base.c_str());
  if (folder == nullptr) return;
  while (const dirent* entry = ::readdir(folder)) {
    if (std::strncmp(entry->d_name, kPrefix, sizeof kPrefix - 1) != 0) continue;
    const long pid = std::strtol(entry->d_name + sizeof kPrefix - 1, nullptr, 10);
    const std::string path = base + "/" + entry->d_name;
    struct stat status {};
    if (pid <= 0 || ::lstat(path.c_str(), &status) != 0 || status.st_uid != ::geteuid()) continue;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) RemoveTree(path);
  }
  ::closedir(folder);
}

bool MakeFolder(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST; }

void ForwardSignal(int signal) {
  if (g_child > 0) ::kill(g_child, signal);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  const std::string base = "/tmp";
  RemoveLeftFolders(base);
  std::string root = base + "/" + kPrefix + std::to_string(::getpid()) + "-XXXXXX";
  if (::mkdtemp(root.data()) == nullptr) {
    std::fprintf(stderr, "own_folders: cannot make a folder in %s: %s\n", base.c_str(), std::strerror(errno));
    return 2;
  }
  const std::string home = root + "/home";
  const struct {
    const char* variable;  // null: a folder only
    std::string path;
  } folders[] = {
      {"HOME", home},
      {nullptr, home + "/.local"},
      {"XDG_CONFIG_HOME", home + "/.config"},
      {"XDG_CACHE_HOME", home + "/.cache"},
      {"XDG_DATA_HOME", home + "/.local/share"},
      {"XDG_STATE_HOME", home + "/.local/state"},
      {"XDG_RUNTIME_DIR", root + "/run"},
      {"TMPDIR", root + "/tmp"},
  };
  for (const auto& folder : folders) {
    if (!MakeFolder(folder.path)) {
      std::fprintf(stderr, "own_folders: cannot make %s: %s\n", folder.path.c_str(), std::strerror(errno));
      RemoveTree(root);
      return 2;
    }
    if (folder.variable) ::setenv(folder.variable, folder.path.c_str(), 1);
  }
  ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + root + "/run/bus").c_str(), 1);
  ::setenv("SHIPDESK_TEST_OWN_FOLDERS", root.c_str(), 1);

  // An interrupted run still removes the folder: the launcher passes the
  // signal on and waits for the program to end.
  struct sigaction forward {};
  forward.sa_handler = ForwardSignal;
  ::sigemptyset(&forward.sa_mask);
  struct sigaction previous[4] {};
  const int passedOn[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
  for (int i = 0; i < 4; ++i) ::sigaction(passedOn[i], &forward, &previous[i]);

  const pid_t child = ::fork();
  if (child == 0) {
    for (int i = 0; i < 4; ++i) ::sigaction(passedOn[i], &previous[i], nullptr);
    ::execvp(argv[1], argv + 1);
    std::fprintf(stderr, "own_folders: cannot start %s: %s\n", argv[1], std::strerror(errno));
    ::_exit(127);
  }
  if (child < 0) {
    std::fprintf(stderr, "own_folders: cannot start %s: %s\n", argv[1], std::strerror(errno));
    RemoveTree(root);
    return 2;
  }
  g_child = child;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  RemoveTree(root);

  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    // No core file of the launcher: the program's own is the one that counts.
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    ::signal(signal, SIG_DFL);
    ::raise(signal);
    return 128 + signal;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
