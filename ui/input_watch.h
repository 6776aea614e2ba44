// Tells the session of every key and click, wherever it goes: a person
// typing into a pane is not idle, though nothing changed yet.
#pragma once

#include <QEvent>
#include <QObject>

#include "session/learning_session.h"

namespace mnemara {

class input_watch : public QObject {
 public:
  explicit input_watch(learning_session& session, QObject* parent)
      : QObject(parent), session_(session) {}

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress)
      session_.note_input(save_schedule::now());
    return false;
  }

 private:
  learning_session& session_;
};

}  // namespace mnemara
