/*
 * Gives read-only bytes through data and size, which point into either a private mapping or copy_,
 * a vector filled by reading. release undoes either one, and runs before every open and in the
 * destructor.
 */
#include "platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mnemara::platform {
namespace {

bool read_all(int fd, std::vector<unsigned char>& bytes) {
  unsigned char chunk[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n < 0) return false;
    bytes.insert(bytes.end(), chunk, chunk + n);
  }
}

}  // namespace

mapped_file::~mapped_file() { release(); }

void mapped_file::release() {
  if (mapping_) ::munmap(mapping_, size_);
  mapping_ = nullptr;
  copy_.clear();
  data_ = nullptr;
  size_ = 0;
}

bool mapped_file::open(const std::string& path) {
  release();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0;
  // Only non-empty regular files are mapped: a zero-length mmap fails, and pipes or special files
  // give no usable size.
  if (ok && S_ISREG(st.st_mode) && st.st_size > 0) {
    // Our own writers replace files by renaming, never in place, so the
    // mapped bytes stay as they were while we read them.
    void* mapping = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ,
                           MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapping != MAP_FAILED) {
      mapping_ = mapping;
      size_ = static_cast<std::size_t>(st.st_size);
      data_ = static_cast<const unsigned char*>(mapping);
    }
  }
  // A failed mmap also falls back to reading; for an empty file, data may be null with size 0.
  if (ok && !mapping_) {
    ok = read_all(fd, copy_);
    data_ = copy_.data();
    size_ = copy_.size();
  }
  ::close(fd);
  return ok;
}

}  // namespace mnemara::platform
