/*
 * Copies at most n - 1 leading bytes, and n = 0 gives an empty text.
 */
#include "core/strings.h"

namespace mnemara {

std::string strdup_max(std::string_view text, std::size_t n) {
  if (n == 0) return {};
  return std::string(text.substr(0, n - 1));
}

}  // namespace mnemara
