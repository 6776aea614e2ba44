/*
 * Server-side login checks: random_challenge fills a challenge from getrandom, parse_login splits
 * the fixed-size login message into account name and digest, and digest_matches recomputes the
 * digest with login_digest and compares the two. The two validators bound names and keys by the
 * byte limits from sync/login.h and reject zero bytes.
 */
#include "server/login_check.h"

#include <openssl/crypto.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace mnemara::server {

challenge_bytes random_challenge() {
  challenge_bytes challenge{};
  std::size_t filled = 0;
  while (filled < challenge.size()) {
    const ssize_t got = ::getrandom(challenge.data() + filled, challenge.size() - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
    filled += static_cast<std::size_t>(got);
  }
  return challenge;
}

std::optional<login_request> parse_login(const std::array<unsigned char, login_message_size>& m) {
  if (m[0] != 1) return std::nullopt;
  const auto* name = reinterpret_cast<const char*>(m.data() + login_name_offset);
  // strnlen stops at the field's end, so a name with no zero byte inside login_name_field comes
  // back as the full length and is refused, never read past the field.
  const std::size_t length = ::strnlen(name, login_name_field);
  if (length == 0 || length == login_name_field) return std::nullopt;
  login_request request;
  request.account_name.assign(name, length);
  std::memcpy(request.digest.data(), m.data() + login_digest_offset, request.digest.size());
  return request;
}

bool digest_matches(const challenge_bytes& challenge, std::string_view key,
                    const md5_digest& digest) {
  unsigned char raw_challenge[challenge_size];
  std::memcpy(raw_challenge, challenge.data(), challenge_size);
  md5_digest expected{};
  // The comparison and the cleanse run whether or not the digest was computed. With computed false
  // the result is false, whatever expected holds.
  const bool computed = valid_account_key(key) && login_digest(raw_challenge, key, expected);
  const bool same = CRYPTO_memcmp(expected.data(), digest.data(), expected.size()) == 0;
  OPENSSL_cleanse(expected.data(), expected.size());
  return computed && same;
}

bool valid_account_name(std::string_view name) {
  return !name.empty() && name.size() <= max_account_name_bytes &&
         name.find('\0') == std::string_view::npos;
}

bool valid_account_key(std::string_view key) {
  return !key.empty() && key.size() <= max_account_key_bytes &&
         key.find('\0') == std::string_view::npos;
}

}  // namespace mnemara::server
