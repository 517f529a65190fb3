// The client program against the service simulator, one fresh start per
// iteration, signed in by the program's demo hook:
//   BM_StartToLoginDialog   process start -> login dialog shown (painted)
//   BM_LoginToHomePage      login OK -> home page loaded in the first tab
// and, as a counter of the second, the resident memory of the signed-in
// client with one tab (KiB, from the program's own /proc/self/status).
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <string>

#include "SimulatorProcess.h"

namespace {

struct StartTimes {
  double toLoginMs = -1;
  double loginToHomeMs = -1;
  double rssKiB = -1;
};

simtest::SimulatorProcess& Simulator() {
  static simtest::SimulatorProcess simulator;
  return simulator;
}

// One run in a fresh working folder; -1 where an event never came.
StartTimes RunOnce() {
  StartTimes times;
  QTemporaryDir folder;
  const QString runtime = folder.path() + "/run";
  ::mkdir(runtime.toLocal8Bit().constData(), 0700);
  const QString provisioning = folder.path() + "/provisioning.ini";
  const std::string hostPort = Simulator().HostPort();
  QFile file(provisioning);
  file.open(QIODevice::WriteOnly);
  file.write(("[Provisioning]\r\nAuthServer=" + hostPort + "\r\nOrderServer=" + hostPort + "\r\n").c_str());
  file.close();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("SHIPDESK_PROVISIONING", provisioning);
  env.insert("SHIPDESK_DEMO_SIGNIN", "demo:demo1234");
  env.insert("SHIPDESK_DEMO_EVENTS", "1");
  env.insert("SHIPDESK_DEMO_QUIT", "1");
  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(folder.path());
  QElapsedTimer clock;
  clock.start();
  program.start(SHIPDESK_PROGRAM, {});
  std::map<std::string, double> seen;
  std::string pending;
  while (program.state() != QProcess::NotRunning && clock.elapsed() < 120000) {
    program.waitForReadyRead(20);
    pending += program.readAllStandardOutput().toStdString();
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      const std::string line = pending.substr(0, end);
      const std::string prefix = "shipdesk-demo: ";
      if (line.rfind(prefix, 0) != 0) continue;
      const std::string event = line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
      seen[event] = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      if (event == "home-loaded") times.rssKiB = std::stod(line.substr(line.find('=') + 1));
    }
  }
  program.waitForFinished(30000);
  if (seen.count("login-shown")) times.toLoginMs = seen["login-shown"];
  if (seen.count("login-ok") && seen.count("home-loaded")) times.loginToHomeMs = seen["home-loaded"] - seen["login-ok"];
  return times;
}

void BM_StartToLoginDialog(benchmark::State& state) {
  for (auto _ : state) {
    const StartTimes times = RunOnce();
    if (times.toLoginMs < 0) {
      state.SkipWithError("no login dialog");
      break;
    }
    state.SetIterationTime(times.toLoginMs / 1000);
  }
}

void BM_LoginToHomePage(benchmark::State& state) {
  double rss = 0;
  for (auto _ : state) {
    const StartTimes times = RunOnce();
    if (times.loginToHomeMs < 0) {
      state.SkipWithError("no home page");
      break;
    }
    state.SetIterationTime(times.loginToHomeMs / 1000);
    rss = std::max(rss, times.rssKiB);
  }
  state.counters["signed_in_rss_KiB"] = rss;
}

BENCHMARK(BM_StartToLoginDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoginToHomePage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (!Simulator().Running()) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
