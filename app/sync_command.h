// The sync commands of the window's menu (Autosync, Import, Export): the
// item on screen written back, the server and account of the settings
// passed, the run, and the idle screen with the run's line. The front end
// shows the waiting and passes the run's messages here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "session/learning_session.h"
#include "session/review_screen.h"
#include "settings/settings_record.h"

namespace mnemara::app {

class sync_command_run {
 public:
  // While the run is inside the session: a message the session shows is the
  // run's result and goes to keep_message instead of a box.
  bool running() const { return running_; }
  void keep_message(std::string_view message) { message_ = std::string(message); }

  // Nothing runs when the user keeps a typed item; a server address that is
  // not "host" or "host:port" is said on the idle screen instead. `wait`
  // runs at each wait for the network (the spinner); it must not enter the
  // session.
  void run(learning_session& session, review_screen& screen, const settings& s,
           sync_command command, int first_mode, std::function<void()> wait);

 private:
  bool running_ = false;
  std::optional<std::string> message_;
};

}  // namespace mnemara::app
