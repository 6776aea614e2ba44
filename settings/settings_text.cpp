/*
 * Checks a settings path against the byte limit and trims one trailing slash, each returning a new
 * string.
 */
#include "settings/settings_text.h"

namespace mnemara {

std::optional<std::string> path_utf8(std::string_view path) {
  if (path.size() > max_path_bytes) return std::nullopt;
  return std::string(path);
}

std::string path_without_slash(std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

}  // namespace mnemara
