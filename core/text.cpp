#include "core/text.h"

namespace mnemara {

char* text::overwrite(std::size_t n) {
  block_ = std::make_unique_for_overwrite<char[]>(length_size + n + 1);
  set_length(n);
  return block_.get() + length_size;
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
  std::memcpy(block_.get(), &length, length_size);
  block_[length_size + n] = '\0';
}

}  // namespace mnemara
