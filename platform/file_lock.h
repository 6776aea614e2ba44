// An advisory lock on a file for as long as this object lives: how two
// programs on one data directory learn of each other. The lock goes with the
// process, so a crash leaves no lock behind (the file may stay).
#pragma once

#include <string>

namespace mnemara::platform {

class file_lock {
 public:
  enum class state { held, held_elsewhere, failed };

  // Creates the file when it is missing and locks it without waiting.
  explicit file_lock(const std::string& path);
  ~file_lock();
  file_lock(const file_lock&) = delete;
  file_lock& operator=(const file_lock&) = delete;

  state status() const { return state_; }

 private:
  int fd_ = -1;
  state state_ = state::failed;
};

}  // namespace mnemara::platform
