// Little-endian reading and writing of file fields, through large buffers:
// a database has millions of fields.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "core/files.h"

namespace mnemara {

constexpr std::size_t unknown_size = std::numeric_limits<std::size_t>::max();

// What a regular file holds from its current position on, as its size tells;
// unknown_size for anything else (a pipe, a device), whose end shows only
// when a read meets it.
inline std::size_t bytes_left(std::FILE* file) {
  const int fd = fileno(file);
  struct stat status;
  if (fd < 0 || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return unknown_size;
  const long at = std::ftell(file);
  if (at < 0 || at > status.st_size) return unknown_size;
  return static_cast<std::size_t>(status.st_size - at);
}

// Reads a file through a window of its bytes: fields are parsed in memory
// with one bounds check each, and the window slides forward only when a
// reader asks for more at the start of a record, so the bytes a record
// hands out stay valid until the next ensure().
class file_window {
 public:
  explicit file_window(std::FILE* file) : file_(file), unread_(bytes_left(file)) {
    // Our window is the only buffer: the file's bytes are copied once.
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }

  // Makes at least n bytes readable, or all that the file still holds.
  void ensure(std::size_t n) {
    while (end_ - at_ < n && !eof_) {
      // No larger than the rest of the file when its size is known: a small
      // file costs a small buffer. One byte more lets the read meet the end.
      const std::size_t held = end_ - at_;
      const std::size_t to_end =
          unread_ < unknown_size - held - 1 ? held + unread_ + 1 : unknown_size;
      const std::size_t needed = std::min(n, to_end);
      if (capacity_ < needed) grow(std::max(needed, std::min(default_capacity, to_end)));
      std::memmove(buffer_.get(), buffer_.get() + at_, held);
      end_ = held;
      at_ = 0;
      while (end_ < capacity_ && !eof_) {
        const std::size_t got = std::fread(buffer_.get() + end_, 1, capacity_ - end_, file_);
        eof_ = got == 0;
        end_ += got;
        if (unread_ != unknown_size) unread_ -= std::min(unread_, got);
      }
      // The file grew past the size it had: read on as one of unknown size.
      if (end_ - at_ < n && !eof_) unread_ = unknown_size;
    }
  }

  bool holds(std::size_t n) const { return end_ - at_ >= n; }
  const unsigned char* position() const { return buffer_.get() + at_; }
  void skip(std::size_t n) { at_ += n; }

  // The next n bytes, or null (and nothing consumed) when fewer are readable.
  const unsigned char* take(std::size_t n) {
    if (end_ - at_ < n) return nullptr;
    const unsigned char* bytes = buffer_.get() + at_;
    at_ += n;
    return bytes;
  }

  bool u16(std::uint16_t& value) {
    const unsigned char* b = take(2);
    if (!b) return false;
    value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
    return true;
  }

  bool u32(std::uint32_t& value) {
    const unsigned char* b = take(4);
    if (!b) return false;
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
  }

 private:
  // Large enough to stay in the processor's cache and to hold any record.
  static constexpr std::size_t default_capacity = std::size_t{1} << 20;

  void grow(std::size_t capacity) {
    auto bigger = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (end_ > at_) std::memcpy(bigger.get(), buffer_.get() + at_, end_ - at_);
    end_ -= at_;
    at_ = 0;
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  }

  std::FILE* file_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
  std::size_t unread_;  // bytes of the file not yet read, or unknown_size
  bool eof_ = false;
};

// Reads fields from bytes the caller made sure are there (file_window::holds):
// the same interface as file_window without a check per field.
class unchecked_fields {
 public:
  explicit unchecked_fields(const unsigned char* at) : start_(at), at_(at) {}

  std::size_t consumed() const { return static_cast<std::size_t>(at_ - start_); }

  const unsigned char* take(std::size_t n) {
    const unsigned char* bytes = at_;
    at_ += n;
    return bytes;
  }

  bool u16(std::uint16_t& value) {
    value = static_cast<std::uint16_t>(at_[0] | at_[1] << 8);
    at_ += 2;
    return true;
  }

  bool u32(std::uint32_t& value) {
    value = static_cast<std::uint32_t>(at_[0]) | static_cast<std::uint32_t>(at_[1]) << 8 |
            static_cast<std::uint32_t>(at_[2]) << 16 | static_cast<std::uint32_t>(at_[3]) << 24;
    at_ += 4;
    return true;
  }

 private:
  const unsigned char* start_;
  const unsigned char* at_;
};

class byte_writer {
 public:
  explicit byte_writer(std::FILE* file) : file_(file) {
    // Our buffer is the only one: whole, page-sized writes go to the file.
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }

  void bytes(const void* src, std::size_t n) {
    if (used_ + n > capacity_ && capacity_ < buffer_size) grow(used_ + n);
    if (used_ + n > capacity_) {
      drain();
      if (n > capacity_) {
        write_through(src, n);
        return;
      }
    }
    std::memcpy(buffer_.get() + used_, src, n);
    used_ += n;
  }

  void u16(std::uint16_t value) {
    const unsigned char b[2] = {static_cast<unsigned char>(value),
                                static_cast<unsigned char>(value >> 8)};
    bytes(b, sizeof b);
  }

  void u32(std::uint32_t value) {
    const unsigned char b[4] = {
        static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
        static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    bytes(b, sizeof b);
  }

  // Hands everything buffered to the file; false once any write failed.
  bool drain() {
    write_through(buffer_.get(), used_);
    used_ = 0;
    return !failed_;
  }

  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t buffer_size = 1 << 20;
  static constexpr std::size_t first_size = 1 << 15;

  // The buffer starts small and doubles up to its full size before the
  // first write: a small file costs a small buffer, a large one gets the
  // same writes.
  void grow(std::size_t wanted) {
    std::size_t capacity = capacity_ == 0 ? first_size : capacity_;
    while (capacity < wanted && capacity < buffer_size) capacity *= 2;
    capacity = std::min(capacity, buffer_size);
    auto bigger = std::make_unique_for_overwrite<unsigned char[]>(capacity);
    if (used_ > 0) std::memcpy(bigger.get(), buffer_.get(), used_);
    buffer_ = std::move(bigger);
    capacity_ = capacity;
  }

  void write_through(const void* src, std::size_t n) {
    if (n > 0 && !write_file(file_, src, n)) failed_ = true;
  }

  std::FILE* file_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace mnemara
