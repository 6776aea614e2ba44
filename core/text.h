// A zero-terminated UTF-8 text owned by a record. One pointer wide, because
// a database holds two per element and a million elements must fit in memory.
#pragma once

#include <cstddef>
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

  const char* c_str() const { return bytes_ ? bytes_.get() : ""; }
  std::string_view view() const { return c_str(); }
  std::string str() const { return c_str(); }
  std::size_t size() const { return view().size(); }
  bool empty() const { return !bytes_ || bytes_[0] == '\0'; }
  bool present() const { return bytes_ != nullptr; }
  void reset() { bytes_.reset(); }

  // Cuts the text to at most n bytes.
  void truncate(std::size_t n);

  // Replaces the text by n bytes for the caller to fill (a reader's target);
  // the terminator is already in place.
  char* overwrite(std::size_t n);

  friend bool operator==(const text& a, std::string_view b) { return a.view() == b; }

 private:
  void assign(std::string_view bytes);
  void copy_from(const text& other);

  std::unique_ptr<char[]> bytes_;
};

}  // namespace mnemara
