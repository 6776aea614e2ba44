// The running learning program as the today item sees it: a listener on the
// single-instance channel that answers "due". It serves on its own thread,
// since the item waits for the answer on the test's thread.
#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMutex>
#include <QThread>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>

#include "instance/channel.h"

namespace mnemara::testing {

// Points the channel into a folder of the test's own, away from a
// mnemarapad the user may have running.
class channel_folder_scope {
 public:
  explicit channel_folder_scope(const std::string& folder) {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
  }
  ~channel_folder_scope() {
    if (saved_) {
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }
  channel_folder_scope(const channel_folder_scope&) = delete;
  channel_folder_scope& operator=(const channel_folder_scope&) = delete;

 private:
  std::optional<std::string> saved_;
};

class fake_running_program : public QThread {
 public:
  // Answers each "due" request with these bytes; empty: says nothing and
  // leaves the connection open.
  explicit fake_running_program(QByteArray answer) : answer_(std::move(answer)) {
    start();
    listening_.get_future().wait();
  }
  ~fake_running_program() override {
    quit();
    wait();
  }

  void set_answer(QByteArray answer) {
    QMutexLocker lock(&mutex_);
    answer_ = std::move(answer);
  }

 protected:
  void run() override {
    QLocalServer server;
    QLocalServer::removeServer(single_instance_name());
    server.listen(single_instance_name());
    QObject::connect(&server, &QLocalServer::newConnection, [&] {
      while (QLocalSocket* socket = server.nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::readyRead, [this, socket] {
          if (!socket->canReadLine() || socket->readLine() != "due\n") return;
          QMutexLocker lock(&mutex_);
          if (answer_.isEmpty()) return;
          socket->write(answer_);
          socket->disconnectFromServer();
        });
      }
    });
    listening_.set_value();
    exec();
  }

 private:
  QMutex mutex_;
  QByteArray answer_;
  std::promise<void> listening_;
};

}  // namespace mnemara::testing
