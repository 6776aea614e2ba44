// The login on a new connection: the server sends a 4-byte challenge, the
// device answers with its account name and the MD5 digest of the challenge
// followed by the key (the key itself never travels), and the server's
// verdict is read late, after the command byte and the sync header.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/utf8_prefix.h"

namespace mnemara {

inline constexpr char CLIENT_VERSION[] = "1.4.19";

// Challenge, server to device: 4 bytes, used as received, never a number.
// Login message, device to server, 89 bytes:
//   0   1  kind, always 1
//   1  64  account name, zero-terminated, zero-filled
//  65  16  MD5(challenge, 4 bytes as received + account key without terminator)
//  81   7  CLIENT_VERSION with its terminator
//  88   1  zero
// Verdict, server to device: 6 bytes of text without a terminator, "OK 200"
// or "ER 401".
inline constexpr std::size_t login_message_size = 89;
inline constexpr std::size_t login_name_offset = 1;
inline constexpr std::size_t login_digest_offset = 65;
inline constexpr std::size_t login_version_offset = 81;
inline constexpr std::size_t challenge_size = 4;
inline constexpr std::size_t verdict_size = 6;
inline constexpr char verdict_accepted[] = "OK 200";
inline constexpr char verdict_refused[] = "ER 401";
static_assert(sizeof verdict_accepted == verdict_size + 1 &&
              sizeof verdict_refused == verdict_size + 1);

using md5_digest = std::array<unsigned char, 16>;

// The account's limits in bytes, terminator excluded: the name fills its
// field at most up to the terminator, and the key must fit the digest's
// input with the challenge.
inline constexpr std::size_t max_account_name_bytes = 63;
inline constexpr std::size_t max_account_key_bytes = 15;
inline constexpr std::size_t login_name_field = max_account_name_bytes + 1;
static_assert(login_digest_offset == login_name_offset + login_name_field);
static_assert(login_version_offset == login_digest_offset + std::tuple_size_v<md5_digest>);
static_assert(login_version_offset + sizeof CLIENT_VERSION + 1 == login_message_size);

// The account a device logs in with. Each field is a byte string that ends
// at its first zero byte.
struct login_account {
  std::string name;
  std::string key;
};

// The one rule by which every front end takes an account: each field within
// its limit, cut at a character boundary, so a long name sends the same
// bytes from wherever it was typed.
inline login_account login_account_of(std::string_view name, std::string_view key) {
  return {std::string(platform::utf8_prefix(name, max_account_name_bytes)),
          std::string(platform::utf8_prefix(key, max_account_key_bytes))};
}

// MD5 of the challenge followed by a key of at most 15 bytes; false for a
// longer key or when the library refuses MD5 (FIPS mode).
bool login_digest(const unsigned char (&challenge)[challenge_size], std::string_view key,
                  md5_digest& digest);

// Checks the account, reads the challenge and sends the login message.
// 0 sent; -1 key or name empty or too long (nothing exchanged); 2 no
// challenge; 3 the message could not be built or sent.
int sync_login(int socket, const login_account& account);

// Reads the 6-byte verdict: 0 "OK 200", -1 "ER 401", 4 fewer than 6 bytes,
// 5 anything else (logged).
int sync_read_reply(int socket);

}  // namespace mnemara
