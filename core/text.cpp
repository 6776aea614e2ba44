/*
 * Each change allocates a fresh length-prefixed block, frees any old block through release, and
 * then writes the length and terminator through set_length.
 */
#include "core/text.h"

namespace mnemara {

// Allocates before releasing, so the old text survives if the allocation throws.
char* text::overwrite(std::size_t n) {
  char* fresh = new char[footprint(n)];
  release();
  block_ = reinterpret_cast<std::uintptr_t>(fresh);
  set_length(n);
  return fresh + length_size;
}

void text::assign(std::string_view bytes) {
  // Copied before the old bytes go: they may be what is assigned.
  char* fresh = new char[footprint(bytes.size())];
  if (!bytes.empty()) std::memcpy(fresh + length_size, bytes.data(), bytes.size());
  release();
  block_ = reinterpret_cast<std::uintptr_t>(fresh);
  set_length(bytes.size());
}

void text::copy_from(const text& other) {
  if (other.present()) {
    assign(other.view());
  } else {
    reset();
  }
}

void text::truncate(std::size_t n) {
  if (size() > n) set_length(n);
}

void text::set_length(std::size_t n) {
  const auto length = static_cast<std::uint32_t>(n);
  std::memcpy(bytes(), &length, length_size);
  bytes()[length_size + n] = '\0';
}

}  // namespace mnemara
