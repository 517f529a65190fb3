// The display of the tests that need a real window manager: a private X
// server (Xvfb on a free display), openbox as window manager and trayer as
// notification area, started before the application object and ended with
// the program; Qt then runs on that display (xcb). Built with
// SHIPDESK_TEST_WITHOUT_WINDOW_MANAGER it starts the X server alone.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

std::vector<pid_t> g_started;

pid_t Spawn(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  g_started.push_back(pid);
  return pid;
}

void StopStarted() {
  for (auto it = g_started.rbegin(); it != g_started.rend(); ++it) {
    ::kill(*it, SIGTERM);
    ::waitpid(*it, nullptr, 0);
  }
  g_started.clear();
}

// The display number Xvfb reports once it accepts connections; -1 when none.
int StartXvfb() {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return -1;
  const pid_t pid = Spawn({"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0", "1280x800x24",
                           "-nolisten", "tcp"});
  ::close(pipeFds[1]);
  if (pid < 0) {
    ::close(pipeFds[0]);
    return -1;
  }
  std::string number;
  char c;
  while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipeFds[0]);
  return number.empty() ? -1 : std::stoi(number);
}

#if !defined(SHIPDESK_TEST_WITHOUT_WINDOW_MANAGER)
// True once a window manager has announced itself on the root window.
bool WaitForWindowManager() {
  for (int i = 0; i < 100; ++i) {
    FILE* out = ::popen("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null", "r");
    char line[256] = "";
    const bool found = out && std::fgets(line, sizeof line, out) && std::string(line).find("window id") != std::string::npos;
    if (out) ::pclose(out);
    if (found) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}
#endif

}  // namespace

// Xvfb on a display of its own, and on it openbox and trayer. A display
// that openbox cannot open (seen once in many runs on a loaded machine) is
// given up for a new one, a bounded number of times.
extern "C" bool ShipdeskPrepareTestDisplay() {
  std::atexit(StopStarted);
  for (int attempt = 1; attempt <= 3; ++attempt) {
    const int display = StartXvfb();
    if (display < 0) {
      std::fprintf(stderr, "Xvfb did not start\n");
      return false;
    }
    ::setenv("DISPLAY", (":" + std::to_string(display)).c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
#if defined(SHIPDESK_TEST_WITHOUT_WINDOW_MANAGER)
    return true;
#else
    const pid_t openbox = Spawn({"openbox", "--sm-disable"});
    if (WaitForWindowManager()) {
      Spawn({"trayer", "--edge", "bottom", "--align", "right", "--height", "24", "--widthtype", "request",
             "--SetDockType", "true"});
      return true;
    }
    const bool openboxRuns = openbox > 0 && ::waitpid(openbox, nullptr, WNOHANG) == 0;
    std::fprintf(stderr, "openbox did not start on :%d (attempt %d, openbox %s)\n", display, attempt,
                 openboxRuns ? "still running" : "ended");
    StopStarted();
#endif
  }
  return false;
}
