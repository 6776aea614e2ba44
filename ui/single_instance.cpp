#include "ui/single_instance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

namespace mnemara {
namespace {

// Any local process of the user may connect: a client that says nothing, or
// too much, is cut off, and a burst of them cannot pile up.
constexpr int connection_timeout_ms = 2000;
constexpr int max_connections = 8;
// How long a second start waits for the first to finish its claim.
constexpr int claim_lock_ms = 3000;
constexpr int raise_timeout_ms = 1000;

void drop(QLocalSocket* socket) {
  socket->abort();
  socket->deleteLater();
}

}  // namespace

single_instance::single_instance(QObject* parent) : QObject(parent) {}

single_instance::~single_instance() = default;

bool single_instance::claim() {
  const QString name = single_instance_name();
  // Two copies started together must not both find no listener and then
  // remove each other's socket.
  QLockFile lock(name + ".lock");
  lock.tryLock(claim_lock_ms);
  if (ask_running_instance(raise_request, false, raise_timeout_ms).running) return false;

  QLocalServer::removeServer(name);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  connect(server_, &QLocalServer::newConnection, this, &single_instance::serve_one);
  // Without the channel this copy still runs; it just cannot be found.
  server_->listen(name);
  return true;
}

void single_instance::set_due_count(std::function<int()> due_count) {
  due_count_ = std::move(due_count);
}

void single_instance::serve_one() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (server_->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size() > max_connections) {
      drop(socket);
      continue;
    }
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QTimer::singleShot(connection_timeout_ms, socket, [socket] { drop(socket); });
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
      const QByteArray head = socket->peek(max_channel_line);
      const qsizetype end = head.indexOf('\n');
      if (end < 0) {
        if (head.size() >= max_channel_line) drop(socket);
        return;
      }
      // One request per connection: what follows it is never read.
      disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
      const QByteArray request = head.left(end + 1);
      if (request == QByteArray(raise_request.data(), raise_request.size())) {
        socket->disconnectFromServer();
        emit raise_requested();
      } else if (request == QByteArray(due_request.data(), due_request.size()) && due_count_) {
        socket->write(QByteArray::number(due_count_()) + '\n');
        socket->disconnectFromServer();
      } else {
        drop(socket);
      }
    });
  }
}

}  // namespace mnemara
