#pragma once
// The Shipdesk program as a separate process, driven by its demo hooks
// (DemoRun.h): its event lines read back, its exit awaited, commands sent
// on its standard input.

#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace apptest {

// One run of the Shipdesk program in `folder` with the demo hooks' events.
class ProgramRun {
 public:
  ProgramRun(const std::filesystem::path& folder, const std::map<QString, QString>& extra) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
    env.insert("SHIPDESK_DEMO_EVENTS", "1");
    env.insert("SHIPDESK_DEMO_BOXES", QString::fromStdString((folder / "boxes.txt").string()));
    for (const auto& [name, value] : extra) env.insert(name, value);
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(QString::fromStdString(folder.string()));
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(SHIPDESK_PROGRAM, {});
  }
  ~ProgramRun() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }
  // Waits for the event line (bounded); true when it came.
  bool WaitFor(const std::string& event, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (m_events.find("shipdesk-demo: " + event) == std::string::npos && timer.elapsed() < timeoutMs &&
           m_process.state() != QProcess::NotRunning) {
      m_process.waitForReadyRead(100);
      m_events += m_process.readAllStandardOutput().toStdString();
    }
    m_events += m_process.readAllStandardOutput().toStdString();
    return m_events.find("shipdesk-demo: " + event) != std::string::npos;
  }
  // True once the process has ended, however.
  bool WaitForEnd(int timeoutMs) {
    return m_process.waitForFinished(timeoutMs) || m_process.state() == QProcess::NotRunning;
  }
  // The exit code, or -1 when it had not ended in time.
  int WaitForExit(int timeoutMs = 60000) {
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(timeoutMs)) return -1;
    m_events += m_process.readAllStandardOutput().toStdString();
    m_errors += m_process.readAllStandardError().toStdString();
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }
  const std::string& Events() const { return m_events; }
  // A line on the program's standard input (its demo commands).
  void Send(const std::string& line) {
    m_process.write((line + "\n").c_str());
    m_process.waitForBytesWritten(5000);
  }
  qint64 Pid() const { return m_process.processId(); }
  // What the program wrote to its standard error, once it has ended.
  const std::string& Errors() const { return m_errors; }

 private:
  QProcess m_process;
  std::string m_events;
  std::string m_errors;
};

// Whether the process `pid` has ended: gone, a zombie, or past the point
// where the system closed its files (sockets and windows with them).
inline bool ProcessEnded(qint64 pid) {
  const std::string proc = "/proc/" + std::to_string(pid);
  std::error_code error;
  if (!std::filesystem::exists(proc, error)) return true;
  std::ifstream stat(proc + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  if (paren != std::string::npos && paren + 2 < text.size() && (text[paren + 2] == 'Z' || text[paren + 2] == 'X')) {
    return true;
  }
  std::filesystem::directory_iterator files(proc + "/fd", error);
  return error || files == std::filesystem::directory_iterator();
}

}  // namespace apptest
