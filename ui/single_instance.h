// One mnemarapad per user. The first copy listens on a per-user local
// socket; a second start asks it to raise its window and ends with 0. The
// today item asks the running copy on the same channel for today's due
// count, since the database is locked while the window has it open. The
// channel's name and its client side live in instance/channel.h.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include "instance/channel.h"

class QLocalServer;

namespace mnemara {

class single_instance : public QObject {
  Q_OBJECT

 public:
  explicit single_instance(QObject* parent = nullptr);
  ~single_instance() override;

  // True when this process is the first copy: it now listens. False when
  // another copy answered; it has been asked to raise its window.
  bool claim();

  // Answers the today item's question; unset, the question gets no answer.
  void set_due_count(std::function<int()> due_count);

 signals:
  void raise_requested();

 private:
  void serve_one();
  QLocalServer* server_ = nullptr;
  std::function<int()> due_count_;
};

}  // namespace mnemara
