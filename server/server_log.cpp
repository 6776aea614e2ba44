#include "server/server_log.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace mnemara::server {
namespace {

std::mutex log_mutex;
std::function<void(std::string_view)> log_sink;

// Messages from elsewhere (the database's, with its context and hints) may
// hold line breaks: one event stays one line.
std::string one_line(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n')
      out += "\\x0a";
    else if (c == '\r')
      out += "\\x0d";
    else
      out += c;
  }
  return out;
}

std::string format_line(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return "\n";
  std::string line(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, args);
  return one_line(line) + "\n";
}

}  // namespace

void server_log(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string line = format_line(format, args);
  va_end(args);
  const std::lock_guard lock(log_mutex);
  if (log_sink) {
    log_sink(line);
    return;
  }
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void set_server_log_sink(std::function<void(std::string_view)> sink) {
  const std::lock_guard lock(log_mutex);
  log_sink = std::move(sink);
}

namespace {

// Code points that reorder or break a line where the log is read (bidi
// overrides, isolates and marks, line and paragraph separators), that hide
// in a name that looks like another (zero-width space, byte-order mark) or
// that a terminal takes as a command (C1 controls).
bool misleading(char32_t c) {
  return (c >= 0x80 && c <= 0x9f) || c == 0x61c || c == 0x200b || c == 0x200e || c == 0x200f ||
         c == 0xfeff || (c >= 0x2028 && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

// Length of the well-formed UTF-8 sequence at the start of s and its code
// point; 0 when it is not one.
std::size_t utf8_sequence(std::string_view s, char32_t& c) {
  const auto lead = static_cast<unsigned char>(s[0]);
  std::size_t n = lead >= 0xf0 && lead <= 0xf4 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (lead >= 0xf5 || n == 0 || n > s.size()) return 0;
  c = lead & (0x7f >> n);
  for (std::size_t i = 1; i < n; ++i) {
    const auto next = static_cast<unsigned char>(s[i]);
    if ((next & 0xc0) != 0x80) return 0;
    c = (c << 6) | (next & 0x3f);
  }
  const bool shortest = (n == 2) || (n == 3 && c >= 0x800) || (n == 4 && c >= 0x10000);
  if (!shortest || (c >= 0xd800 && c <= 0xdfff) || c > 0x10ffff) return 0;
  return n;
}

void escape_bytes(std::string_view bytes, std::string& out) {
  for (const char c : bytes) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(c));
    out += escaped;
  }
}

}  // namespace

std::string printable(std::string_view bytes) {
  constexpr std::size_t kept = 100;
  const std::string_view shown = bytes.substr(0, kept);
  std::string out;
  for (std::size_t i = 0; i < shown.size();) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    if (byte < 0x80) {
      if (byte < 0x20 || byte == 0x7f || byte == '\\') {
        escape_bytes(shown.substr(i, 1), out);
      } else {
        out += shown[i];
      }
      ++i;
      continue;
    }
    char32_t c = 0;
    const std::size_t n = utf8_sequence(shown.substr(i), c);
    if (n == 0 || misleading(c)) {
      escape_bytes(shown.substr(i, n == 0 ? 1 : n), out);
      i += n == 0 ? 1 : n;
    } else {
      out.append(shown.substr(i, n));
      i += n;
    }
  }
  if (bytes.size() > kept) out += "...";
  return out;
}

namespace {
std::string log_key;
}  // namespace

void set_log_key(std::string key) { log_key = std::move(key); }

std::string name_summary(std::string_view name) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), log_key.data(), static_cast<int>(log_key.size()),
       reinterpret_cast<const unsigned char*>(name.data()), name.size(), digest, &length);
  char text[64];
  std::snprintf(text, sizeof text, "a name of %zu bytes (hash %02x%02x%02x%02x)", name.size(),
                digest[0], digest[1], digest[2], digest[3]);
  return text;
}

}  // namespace mnemara::server
