// Reads a file front to back through one buffer: little-endian integers and
// skipped byte runs, nothing more. Never reads past the end of the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace mnemara::today {

class file_reader {
 public:
  // Reads from fd, which stays open and owned by the caller.
  explicit file_reader(int fd);

  // The common case, the bytes already in the buffer, is inline: counting
  // walks thousands of small fields.
  std::optional<std::uint16_t> u16() {
    if (end_ - position_ < 2) return u16_across_reads();
    const std::uint16_t value =
        static_cast<std::uint16_t>(buffer_[position_] | buffer_[position_ + 1] << 8);
    position_ += 2;
    return value;
  }
  std::optional<std::uint32_t> u32();
  // The bytes read but not yet taken; skip() takes them.
  std::span<const unsigned char> buffered() const {
    return {buffer_.get() + position_, end_ - position_};
  }
  // False when the file ends before n more bytes.
  bool skip(std::size_t n) {
    if (end_ - position_ < n) return skip_across_reads(n);
    position_ += n;
    return true;
  }

 private:
  std::optional<std::uint16_t> u16_across_reads();
  bool skip_across_reads(std::size_t n);
  // Copies n bytes into out; false when the file ends first.
  bool take(unsigned char* out, std::size_t n);
  // Reads the next stretch of the file; false at its end or on an error.
  bool refill();

  int fd_;
  std::size_t capacity_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t position_ = 0;
  std::size_t end_ = 0;
};

}  // namespace mnemara::today
