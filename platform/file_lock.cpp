#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace mnemara::platform {
namespace {

bool same_file(int fd, const std::string& path) {
  struct stat opened {};
  struct stat named {};
  return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
         opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

}  // namespace

file_lock::file_lock(const std::string& path) {
  // The holder removes the file when it closes: a lock taken on the removed
  // file would guard nothing, so it is taken again on the new one.
  for (int attempt = 0; attempt < 3; ++attempt) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) state_ = state::held_elsewhere;
      ::close(fd);
      return;
    }
    if (same_file(fd, path)) {
      fd_ = fd;
      state_ = state::held;
      return;
    }
    ::close(fd);
  }
}

file_lock::~file_lock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace mnemara::platform
