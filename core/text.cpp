#include "core/text.h"

#include <cstring>

namespace mnemara {

void text::assign(std::string_view bytes) {
  auto copy = std::make_unique_for_overwrite<char[]>(bytes.size() + 1);
  std::memcpy(copy.get(), bytes.data(), bytes.size());
  copy[bytes.size()] = '\0';
  bytes_ = std::move(copy);
}

void text::copy_from(const text& other) {
  if (other.present()) {
    assign(other.view());
  } else {
    reset();
  }
}

char* text::overwrite(std::size_t n) {
  bytes_ = std::make_unique_for_overwrite<char[]>(n + 1);
  bytes_[n] = '\0';
  return bytes_.get();
}

void text::truncate(std::size_t n) {
  if (bytes_ && size() > n) bytes_[n] = '\0';
}

}  // namespace mnemara
