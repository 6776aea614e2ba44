#include "today/file_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace mnemara::today {
namespace {

// A busy day's due elements (a thousand, about 100 KB) in one read: every
// read costs a system call, and what is read beyond the last due element is
// copied for nothing.
constexpr std::size_t buffer_size = 128 * 1024;
constexpr std::size_t smallest_buffer = 4096;

// A smaller file gets a buffer of its size, and one byte more so that the
// first read takes all of it.
std::size_t buffer_size_for(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return buffer_size;
  const off_t at = lseek(fd, 0, SEEK_CUR);
  if (at < 0 || at > status.st_size) return buffer_size;
  const auto left = static_cast<std::uint64_t>(status.st_size - at);
  return static_cast<std::size_t>(
      std::clamp<std::uint64_t>(left + 1, smallest_buffer, buffer_size));
}

}  // namespace

file_reader::file_reader(int fd)
    : fd_(fd),
      capacity_(buffer_size_for(fd)),
      buffer_(std::make_unique_for_overwrite<unsigned char[]>(capacity_)) {}

bool file_reader::refill() {
  for (;;) {
    const ssize_t got = read(fd_, buffer_.get(), capacity_);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    position_ = 0;
    end_ = static_cast<std::size_t>(got);
    return true;
  }
}

bool file_reader::take(unsigned char* out, std::size_t n) {
  for (std::size_t done = 0; done < n;) {
    if (position_ == end_ && !refill()) return false;
    const std::size_t part = std::min(n - done, end_ - position_);
    std::copy_n(buffer_.get() + position_, part, out + done);
    position_ += part;
    done += part;
  }
  return true;
}

bool file_reader::skip_across_reads(std::size_t n) {
  while (n > 0) {
    if (position_ == end_ && !refill()) return false;
    const std::size_t part = std::min(n, end_ - position_);
    position_ += part;
    n -= part;
  }
  return true;
}

std::optional<std::uint16_t> file_reader::u16_across_reads() {
  unsigned char bytes[2];
  if (!take(bytes, 2)) return std::nullopt;
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

std::optional<std::uint32_t> file_reader::u32() {
  unsigned char bytes[4];
  if (!take(bytes, 4)) return std::nullopt;
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace mnemara::today
