// The start-up work once the first screen is up: the prediction engine
// loads and the soft limit moves today's surplus. The window runs it on a
// timer or before the first command that needs it; the terminal review runs
// it right after its first screen.
#pragma once

#include "session/learning_session.h"
#include "settings/settings_record.h"

namespace mnemara::app {

class program_start {
 public:
  // Both must outlive this.
  program_start(learning_session& session, const settings& s) : session_(session), settings_(s) {}

  // The work, once; later calls do nothing.
  void finish();
  bool finished() const { return finished_; }

 private:
  learning_session& session_;
  const settings& settings_;
  bool finished_ = false;
};

}  // namespace mnemara::app
