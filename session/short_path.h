// A folder's path short enough for one line of the idle status: the home
// folder as "~", and a long path cut from the front at a "/".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mnemara {

// At most `limit` bytes; a cut path starts with "…" and never splits
// a UTF-8 character. An empty home is never replaced.
std::string shortened_path(std::string_view path, std::string_view home, std::size_t limit);

}  // namespace mnemara
