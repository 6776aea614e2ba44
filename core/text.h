// A zero-terminated UTF-8 text owned by a record. One pointer wide, because
// a database holds two per element and a million elements must fit in
// memory; the length is kept in front of the bytes, so asking for it (the
// file writer does, for every text) costs nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace mnemara {

class text {
 public:
  // Bytes a text of n bytes needs when laid out by lay_out.
  static constexpr std::size_t footprint(std::size_t n) { return length_size + n + 1; }

  // Absent: c_str() gives "" and present() is false.
  text() = default;
  explicit text(std::string_view bytes) { assign(bytes); }
  text(const text& other) { copy_from(other); }
  text& operator=(const text& other) {
    if (this != &other) copy_from(other);
    return *this;
  }
  // Moving takes the bytes over, except bytes laid out in an element's
  // block: those are copied, since the block may go before this text does.
  text(text&& other) { take_from(other); }
  text& operator=(text&& other) {
    if (this != &other) take_from(other);
    return *this;
  }
  text& operator=(std::string_view bytes) {
    assign(bytes);
    return *this;
  }
  ~text() { release(); }

  // Lays out `bytes` at `storage` (footprint(bytes.size()) bytes, 2-byte
  // aligned), which the caller keeps alive as long as the text refers to it.
  // Changing the text later moves it into storage of its own.
  void lay_out(char* storage, std::string_view bytes) {
    const auto length = static_cast<std::uint32_t>(bytes.size());
    std::memcpy(storage, &length, length_size);
    if (length > 0) std::memcpy(storage + length_size, bytes.data(), length);
    storage[length_size + length] = '\0';
    release();
    block_ = reinterpret_cast<std::uintptr_t>(storage) | borrowed;
  }

  const char* c_str() const { return block_ ? bytes() + length_size : ""; }
  std::size_t size() const {
    if (!block_) return 0;
    std::uint32_t length;
    std::memcpy(&length, bytes(), length_size);
    return length;
  }
  std::string_view view() const { return {c_str(), size()}; }
  std::string str() const { return std::string(view()); }
  bool empty() const { return size() == 0; }
  bool present() const { return block_ != 0; }
  void reset() { release(); }

  // Cuts the text to at most n bytes.
  void truncate(std::size_t n);

  // Replaces the text by n bytes for the caller to fill (a reader's target);
  // the terminator is already in place.
  char* overwrite(std::size_t n);

  friend bool operator==(const text& a, std::string_view b) { return a.view() == b; }

 private:
  static constexpr std::size_t length_size = sizeof(std::uint32_t);
  // Set in block_ when the bytes belong to someone else.
  static constexpr std::uintptr_t borrowed = 1;

  char* bytes() const { return reinterpret_cast<char*>(block_ & ~borrowed); }
  void assign(std::string_view bytes);
  void copy_from(const text& other);
  void take_from(text& other) {
    if (other.block_ & borrowed) {
      copy_from(other);
      return;
    }
    release();
    block_ = other.block_;
    other.block_ = 0;
  }
  void set_length(std::size_t n);
  void release() {
    if (block_ && !(block_ & borrowed)) delete[] bytes();
    block_ = 0;
  }

  // [32-bit length][bytes][0], or 0 when absent; the low bit marks bytes
  // laid out in someone else's storage.
  std::uintptr_t block_ = 0;
};

}  // namespace mnemara
