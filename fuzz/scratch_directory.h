// A fuzz target's own directory, so no file of another run is in the way;
// removed when the process ends. On tmpfs when there is one: targets that
// commit files every run pay nothing for it there.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace mnemara::fuzzing {

class scratch_directory {
 public:
  explicit scratch_directory(const std::string& name) {
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    path_ = std::string(base) + "/" + name + "-" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(path_);
  }
  ~scratch_directory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  scratch_directory(const scratch_directory&) = delete;
  scratch_directory& operator=(const scratch_directory&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace mnemara::fuzzing
