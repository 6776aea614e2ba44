// The server's side of the login: a fresh challenge from the system's
// random source, the 89-byte login message taken apart, and the digest
// compared in constant time. Neither key nor digest leaves these functions.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "sync/login.h"

namespace mnemara::server {

using challenge_bytes = std::array<unsigned char, challenge_size>;

using mnemara::verdict_accepted;
using mnemara::verdict_refused;

// From getrandom; raises std::runtime_error when the system has none.
challenge_bytes random_challenge();

struct login_request {
  std::string account_name;  // up to the first zero byte of its field
  md5_digest digest{};
};

// None when the message is not a login: kind byte not 1, or an account name
// that is empty or fills its field without a terminator.
std::optional<login_request> parse_login(const std::array<unsigned char, login_message_size>& m);

// MD5(challenge + key) against the digest, in constant time. A key the
// device could not hold (empty, 16 bytes or more) never matches.
bool digest_matches(const challenge_bytes& challenge, std::string_view key,
                    const md5_digest& digest);

// Account names and keys the device can send: 1-63 and 1-15 bytes, no zero
// byte.
bool valid_account_name(std::string_view name);
bool valid_account_key(std::string_view key);

}  // namespace mnemara::server
