#include "platform/gui/SingleInstance.h"

#include <QCryptographicHash>
#include <QLocalServer>
#include <QLocalSocket>

#include "platform/NamedMutex.h"

namespace platform::gui {
namespace {

constexpr char kShowRequest[] = "show\n";
constexpr char kShownAnswer[] = "shown\n";
constexpr char kNoneAnswer[] = "none\n";
// A running instance answers at once from its event loop; a busy one gets
// this long before the second start gives up waiting (it still ends).
constexpr int kAnswerWaitMs = 5000;
constexpr int kConnectWaitMs = 2000;

}  // namespace

std::string InstanceSocketPath(const std::string& markName) {
  const std::string folder = RuntimeFolder();
  if (folder.empty()) return {};
  // The mark is a Chinese title: a digest makes a short, plain file name.
  const QByteArray digest =
      QCryptographicHash::hash(QByteArray::fromStdString(markName), QCryptographicHash::Sha256).toHex().left(16);
  return folder + "instance-" + digest.toStdString() + ".sock";
}

bool AskRunningInstanceToShow(const std::string& markName) {
  const std::string path = InstanceSocketPath(markName);
  if (path.empty()) return false;
  QLocalSocket socket;
  socket.connectToServer(QString::fromStdString(path));
  if (!socket.waitForConnected(kConnectWaitMs)) return false;
  socket.write(kShowRequest);
  socket.waitForBytesWritten(kConnectWaitMs);
  // Connected means an instance runs; only its word that it has no window
  // left lets this start go on.
  const bool answered = socket.waitForReadyRead(kAnswerWaitMs) && socket.canReadLine();
  const bool none = answered && socket.readLine(64) == kNoneAnswer;
  socket.disconnectFromServer();
  return !none;
}

InstanceListener::InstanceListener() = default;

InstanceListener::~InstanceListener() = default;

bool InstanceListener::Listen(const std::string& markName, std::function<bool()> showMarkedWindow) {
  const std::string path = InstanceSocketPath(markName);
  if (path.empty()) return false;
  m_show = std::move(showMarkedWindow);
  const QString name = QString::fromStdString(path);
  // Another instance that answers keeps the name. (Listening with socket
  // options would silently replace its socket, so none are set: the runtime
  // folder is the user's own.)
  QLocalSocket probe;
  probe.connectToServer(name);
  if (probe.waitForConnected(kConnectWaitMs)) return false;
  // A socket file left by an instance that crashed: nobody answers on it.
  QLocalServer::removeServer(name);
  m_server = std::make_unique<QLocalServer>();
  if (!m_server->listen(name)) {
    m_server.reset();
    return false;
  }
  QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) return;
        const bool shown = socket->readLine(64) == kShowRequest && m_show && m_show();
        socket->write(shown ? kShownAnswer : kNoneAnswer);
        socket->flush();
      });
    }
  });
  return true;
}

}  // namespace platform::gui
