// The wait window on an X server (Xvfb), with and without a compositing
// manager: the picture shows and the rest of the window does not cover the
// desktop (a see-through window without a compositor would show black).
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#include <memory>
#include <filesystem>
#include <string>

namespace {

// Starts a program and ends it (by its own process id) when the object goes.
class Started {
 public:
  Started(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment = {}) {
    if (!environment.isEmpty()) m_process.setProcessEnvironment(environment);
    m_process.start(program, arguments);
    m_process.waitForStarted(5000);
  }
  ~Started() {
    if (m_process.state() == QProcess::NotRunning) return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) m_process.kill();
    m_process.waitForFinished(5000);
  }
  bool Running() const { return m_process.state() == QProcess::Running; }

 private:
  QProcess m_process;
};

// Xvfb picks a free display itself and prints its number once it accepts
// connections (-displayfd 1: on its standard output), so no other server
// can take the number between a check and the start.
int DisplayOf(QProcess& xvfb) {
  QByteArray line;
  xvfb.waitForStarted(5000);
  while (!line.contains('\n') && xvfb.state() == QProcess::Running && xvfb.waitForReadyRead(30000))
    line += xvfb.readAllStandardOutput();
  bool ok = false;
  const int display = line.trimmed().toInt(&ok);
  return ok ? display : -1;
}

TEST(WaitDialogOnXTest, ThePictureShowsAndTheDesktopShowsAroundIt) {
  const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
  for (const bool composited : {false, true}) {
    const QString compositor = QStandardPaths::findExecutable(QStringLiteral("xcompmgr"));
    if (composited && compositor.isEmpty()) {
      ADD_FAILURE() << "xcompmgr is not installed (scripts/setup.sh installs it)";
      continue;
    }
    QProcess server;
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                        QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("+extension"),
                        QStringLiteral("Composite"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    const int display = DisplayOf(server);
    ASSERT_GE(display, 0) << "Xvfb did not start";
    const QString name = QStringLiteral(":%1").arg(display);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), name);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("LSAN_OPTIONS"), QStringLiteral("suppressions=" XCB_LSAN_SUPPRESSIONS));
    std::unique_ptr<Started> manager;
    if (composited) {
      manager = std::make_unique<Started>(compositor, QStringList{}, environment);
      ASSERT_TRUE(manager->Running()) << "xcompmgr did not start";
    }
    const std::filesystem::path shots = SHIPDESK_SCREENSHOT_DIR;
    std::filesystem::create_directories(shots);
    const std::string shot = (shots / (composited ? "wait-dialog-x-composited.png" : "wait-dialog-x.png")).string();
    QProcess run;
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments{QString::fromStdString(shot)};
    if (composited) arguments << QStringLiteral("--composited");  // waits until the compositor is in charge
    run.start(QStringLiteral(WAIT_DIALOG_ON_X_PROGRAM), arguments);
    ASSERT_TRUE(run.waitForFinished(60000));
    server.terminate();
    server.waitForFinished(5000);
    EXPECT_EQ(run.exitCode(), 0) << (composited ? "with" : "without") << " a compositor:\n"
                                 << run.readAll().toStdString();
  }
}

}  // namespace
