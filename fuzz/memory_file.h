// An input as a file that lives in memory: made once per process and
// refilled for each input, so no input pays for creating, writing to disk
// or removing a file. Readers that take a path open path(), which gives a
// fresh descriptor at offset 0 like any file.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace mnemara::fuzzing {

class memory_file {
 public:
  explicit memory_file(const char* name) : fd_(::memfd_create(name, MFD_CLOEXEC)) {
    if (fd_ < 0) {
      std::perror("memfd_create");
      std::abort();
    }
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  ~memory_file() { ::close(fd_); }
  memory_file(const memory_file&) = delete;
  memory_file& operator=(const memory_file&) = delete;

  // Makes the file hold exactly these bytes, its offset at the start.
  void fill(const std::uint8_t* data, std::size_t size) {
    for (std::size_t at = 0; at < size;) {
      const ssize_t written = ::pwrite(fd_, data + at, size - at, static_cast<off_t>(at));
      if (written <= 0) std::abort();
      at += static_cast<std::size_t>(written);
    }
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)
      std::abort();
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  int fd_;
  std::string path_;
};

}  // namespace mnemara::fuzzing
