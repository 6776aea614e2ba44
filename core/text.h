// A zero-terminated UTF-8 text owned by a record. One pointer wide, because
// a database holds two per element and a million elements must fit in
// memory; the length is kept in front of the bytes, so asking for it (the
// file writer does, for every text) costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace mnemara {

class text {
 public:
  // Absent: c_str() gives "" and present() is false.
  text() = default;
  explicit text(std::string_view bytes) { assign(bytes); }
  text(const text& other) { copy_from(other); }
  text& operator=(const text& other) {
    if (this != &other) copy_from(other);
    return *this;
  }
  text(text&&) noexcept = default;
  text& operator=(text&&) noexcept = default;
  text& operator=(std::string_view bytes) {
    assign(bytes);
    return *this;
  }

  const char* c_str() const { return block_ ? block_.get() + length_size : ""; }
  std::size_t size() const {
    if (!block_) return 0;
    std::uint32_t length;
    std::memcpy(&length, block_.get(), length_size);
    return length;
  }
  std::string_view view() const { return {c_str(), size()}; }
  std::string str() const { return std::string(view()); }
  bool empty() const { return size() == 0; }
  bool present() const { return block_ != nullptr; }
  void reset() { block_.reset(); }

  // Cuts the text to at most n bytes.
  void truncate(std::size_t n);

  // Replaces the text by n bytes for the caller to fill (a reader's target);
  // the terminator is already in place.
  char* overwrite(std::size_t n);

  friend bool operator==(const text& a, std::string_view b) { return a.view() == b; }

 private:
  static constexpr std::size_t length_size = sizeof(std::uint32_t);

  void assign(std::string_view bytes) {
    std::memcpy(overwrite(bytes.size()), bytes.data(), bytes.size());
  }
  void copy_from(const text& other);
  void set_length(std::size_t n);

  // [32-bit length][bytes][0], or null when absent.
  std::unique_ptr<char[]> block_;
};

}  // namespace mnemara
