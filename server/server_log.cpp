#include "server/server_log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace mnemara::server {
namespace {

std::mutex log_mutex;
std::function<void(std::string_view)> log_sink;

std::string format_line(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return "\n";
  std::string line(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(line.data(), line.size() + 1, format, args);
  return line + "\n";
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

std::string printable(std::string_view bytes) {
  constexpr std::size_t kept = 100;
  std::string out;
  for (const char c : bytes.substr(0, kept)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f || c == '\\') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  if (bytes.size() > kept) out += "...";
  return out;
}

}  // namespace mnemara::server
