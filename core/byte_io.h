// Little-endian reading and writing of file fields. Readers parse a file's
// bytes in memory with one bounds check per field; the writer fills large
// buffers, because a database has millions of fields.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace mnemara {

class byte_cursor {
 public:
  byte_cursor(const unsigned char* data, std::size_t size) : at_(data), end_(data + size) {}

  std::size_t remaining() const { return static_cast<std::size_t>(end_ - at_); }

  // The next n bytes, or null (and nothing consumed) when fewer remain.
  const unsigned char* take(std::size_t n) {
    if (remaining() < n) return nullptr;
    const unsigned char* bytes = at_;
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
  const unsigned char* at_;
  const unsigned char* end_;
};

// Reads a stream in large chunks, for files read as they come.
class byte_reader {
 public:
  explicit byte_reader(std::FILE* file) : file_(file), buffer_(new unsigned char[buffer_size]) {}

  // Fills dst with the next n bytes; false when fewer remain.
  bool read(void* dst, std::size_t n) {
    auto* out = static_cast<unsigned char*>(dst);
    while (n > 0) {
      if (pos_ == end_ && !refill()) return false;
      const std::size_t chunk = n < end_ - pos_ ? n : end_ - pos_;
      std::memcpy(out, buffer_.get() + pos_, chunk);
      pos_ += chunk;
      out += chunk;
      n -= chunk;
    }
    return true;
  }

  bool u32(std::uint32_t& value) {
    unsigned char b[4];
    if (!read(b, sizeof b)) return false;
    value = static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
            static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
    return true;
  }

 private:
  static constexpr std::size_t buffer_size = 1 << 16;

  bool refill() {
    pos_ = 0;
    end_ = std::fread(buffer_.get(), 1, buffer_size, file_);
    return end_ > 0;
  }

  std::FILE* file_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

class byte_writer {
 public:
  explicit byte_writer(std::FILE* file) : file_(file), buffer_(new unsigned char[buffer_size]) {
    // Our buffer is the only one: whole, page-sized writes go to the file.
    std::setvbuf(file_, nullptr, _IONBF, 0);
  }

  void bytes(const void* src, std::size_t n) {
    if (used_ + n > buffer_size) {
      drain();
      if (n > buffer_size) {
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

  void write_through(const void* src, std::size_t n) {
    if (n > 0 && std::fwrite(src, 1, n, file_) != n) failed_ = true;
  }

  std::FILE* file_;
  std::unique_ptr<unsigned char[]> buffer_;
  std::size_t used_ = 0;
  bool failed_ = false;
};

}  // namespace mnemara
