// Buffered little-endian reading and writing of file fields. Reading a field
// at a time through stdio costs a call per field; a database has millions.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mnemara {

class byte_reader {
 public:
  explicit byte_reader(std::FILE* file) : file_(file), buffer_(buffer_size) {}

  // Fills dst with the next n bytes; false when fewer remain.
  bool read(void* dst, std::size_t n) {
    auto* out = static_cast<unsigned char*>(dst);
    while (n > 0) {
      if (pos_ == end_ && !refill()) return false;
      const std::size_t chunk = n < end_ - pos_ ? n : end_ - pos_;
      std::memcpy(out, buffer_.data() + pos_, chunk);
      pos_ += chunk;
      out += chunk;
      n -= chunk;
    }
    return true;
  }

  bool u16(std::uint16_t& value) {
    unsigned char b[2];
    if (!read(b, sizeof b)) return false;
    value = static_cast<std::uint16_t>(b[0] | b[1] << 8);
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
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    return end_ > 0;
  }

  std::FILE* file_;
  std::vector<unsigned char> buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
};

class byte_writer {
 public:
  explicit byte_writer(std::FILE* file) : file_(file) { buffer_.reserve(buffer_size); }

  void bytes(const void* src, std::size_t n) {
    const auto* in = static_cast<const unsigned char*>(src);
    buffer_.insert(buffer_.end(), in, in + n);
    if (buffer_.size() >= buffer_size) drain();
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

  // Hands everything buffered to the stream; false once any write failed.
  bool drain() {
    if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      failed_ = true;
    buffer_.clear();
    return !failed_;
  }

  bool failed() const { return failed_; }

 private:
  static constexpr std::size_t buffer_size = 1 << 16;

  std::FILE* file_;
  std::vector<unsigned char> buffer_;
  bool failed_ = false;
};

}  // namespace mnemara
