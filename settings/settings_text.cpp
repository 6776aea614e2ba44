#include "settings/settings_text.h"

namespace mnemara {
namespace {

bool is_continuation_byte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest prefix of at most max_bytes that does not split a character.
std::string utf8_prefix(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation_byte(text[end])) --end;
  return std::string(text.substr(0, end));
}

}  // namespace

std::string account_name_utf8(const settings& s) {
  return utf8_prefix(s.regname, max_account_name_bytes);
}

std::string account_key_utf8(const settings& s) {
  return utf8_prefix(s.regkey, max_account_key_bytes);
}

std::optional<std::string> path_utf8(std::string_view path) {
  if (path.size() > max_path_bytes) return std::nullopt;
  return std::string(path);
}

std::string path_without_slash(std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

}  // namespace mnemara
