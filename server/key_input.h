// The account key comes from standard input (one line) or, when that is a
// terminal, from a prompt that does not echo; never from the command line,
// where other users could read it.
#pragma once

#include <optional>
#include <string>

namespace mnemara::server {

// None when no key could be read (end of input, the two typed keys differ).
std::optional<std::string> read_account_key(const std::string& account_name);

}  // namespace mnemara::server
