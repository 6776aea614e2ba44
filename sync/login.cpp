/*
 * Runs the login on a connection. sync_login checks the account fields, reads the server's
 * challenge, digests it with the key through login_digest and sends the fixed-layout login
 * message. sync_read_reply later reads the server's verdict and sorts it into accepted, refused,
 * short or unknown. The buffers that hold the key or its digest (the joined digest input, the
 * digest and the message) are wiped with OPENSSL_cleanse once they have been used.
 */
#include "sync/login.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/error_log.h"
#include "sync/transport.h"

namespace mnemara {
namespace {

// The account fields are byte strings that end at their first zero byte.
std::string_view c_text(const std::string& s) { return std::string_view(s.c_str()); }

// Server bytes go into a one-line log: control bytes become dots.
std::string printable(const unsigned char* bytes, std::size_t n) {
  std::string text(reinterpret_cast<const char*>(bytes), n);
  // Bytes below 0x20 and DEL (0x7f) become '.', so "OK\n200" logs as "OK.200"; bytes at 0x80 and
  // above pass through unchanged.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '.';
  }
  return text;
}

}  // namespace

bool login_digest(const unsigned char (&challenge)[challenge_size], std::string_view key,
                  md5_digest& digest) {
  unsigned char joined[challenge_size + max_account_key_bytes];
  // joined is sized for the longest allowed key, 4 + 15 = 19 bytes, so this check has to come
  // before the copies below.
  if (key.size() > max_account_key_bytes) return false;
  std::memcpy(joined, challenge, challenge_size);
  std::memcpy(joined + challenge_size, key.data(), key.size());
  const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        &EVP_MD_CTX_free);
  unsigned int length = 0;
  // Each step runs only if the one before it succeeded; a context that failed to allocate, a
  // refused digest or an output length other than 16 all make the result false.
  const bool done = context && EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr) == 1 &&
                    EVP_DigestUpdate(context.get(), joined, challenge_size + key.size()) == 1 &&
                    EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 &&
                    length == digest.size();
  // The joined bytes hold the key.
  OPENSSL_cleanse(joined, sizeof joined);
  return done;
}

int sync_login(int socket, const login_account& account) {
  // c_text cuts each field at its first zero byte, so the limits below apply to the cut length and
  // bytes after an embedded zero are never sent.
  const std::string_view name = c_text(account.name);
  const std::string_view key = c_text(account.key);
  if (key.empty() || key.size() > max_account_key_bytes || name.empty() ||
      name.size() > max_account_name_bytes)
    return -1;

  unsigned char challenge[challenge_size];
  if (read_netdata(socket, challenge, challenge_size) != static_cast<int>(challenge_size)) return 2;

  // Zero-filling the message supplies the name's terminator and padding and the final zero byte
  // after the version; a 63-byte name leaves the field's 64th byte zero.
  unsigned char message[login_message_size] = {};
  message[0] = 1;
  std::memcpy(message + login_name_offset, name.data(), name.size());
  md5_digest digest;
  if (!login_digest(challenge, key, digest)) {
    error_log("sync_login(), cannot compute MD5\n");
    return 3;
  }
  std::memcpy(message + login_digest_offset, digest.data(), digest.size());
  std::memcpy(message + login_version_offset, CLIENT_VERSION, sizeof CLIENT_VERSION);
  const int sent = send_netdata(socket, message, static_cast<int>(login_message_size));
  // Wiped whether or not the send succeeded; the result is decided only after the wipe.
  OPENSSL_cleanse(digest.data(), digest.size());
  OPENSSL_cleanse(message, sizeof message);
  return sent == static_cast<int>(login_message_size) ? 0 : 3;
}

int sync_read_reply(int socket) {
  unsigned char verdict[verdict_size];
  if (read_netdata(socket, verdict, verdict_size) != static_cast<int>(verdict_size)) return 4;
  // Exactly 6 bytes are compared, so the constants' terminators take no part and the server need
  // not send one.
  if (std::memcmp(verdict, verdict_accepted, verdict_size) == 0) return 0;
  if (std::memcmp(verdict, verdict_refused, verdict_size) == 0) return -1;
  error_log("Unknown answer from server, server replied=[%s]\n",
            printable(verdict, verdict_size).c_str());
  return 5;
}

}  // namespace mnemara
