#include "session/short_path.h"

namespace mnemara {
namespace {

constexpr std::string_view ellipsis = "…";

bool utf8_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::string with_home_as_tilde(std::string_view path, std::string_view home) {
  while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  if (home.empty() || home == "/" || !path.starts_with(home)) return std::string(path);
  const std::string_view rest = path.substr(home.size());
  if (!rest.empty() && rest.front() != '/') return std::string(path);
  return "~" + std::string(rest);
}

}  // namespace

std::string shortened_path(std::string_view path, std::string_view home, std::size_t limit) {
  const std::string whole = with_home_as_tilde(path, home);
  if (whole.size() <= limit) return whole;
  std::size_t from = whole.size() - (limit > ellipsis.size() ? limit - ellipsis.size() : 0);
  // The tail begins at a folder name where one begins in it: the end of a
  // path says more than a cut name.
  if (const std::size_t slash = whole.find('/', from);
      slash != std::string::npos && slash + 1 < whole.size())
    from = slash;
  while (from < whole.size() && utf8_continuation(whole[from])) ++from;
  return std::string(ellipsis) + whole.substr(from);
}

}  // namespace mnemara
