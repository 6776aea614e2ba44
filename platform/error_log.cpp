/*
 * Formats a printf-style message and hands it to a mirror function and to a log file, either of
 * which may be absent. The file path is asked of the source at every message, and the file is
 * opened for appending and closed each time. With neither target, nothing is formatted.
 */
#include "platform/error_log.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace mnemara {
namespace {

std::function<void(std::string_view)> log_mirror;
platform::log_file_source file_source = nullptr;

std::string format_message(const char* format, va_list args) {
  va_list measure;
  va_copy(measure, args);
  // A va_list can be walked only once, so the length is measured on a copy; the string's
  // terminator slot gives the second call its size plus one bytes of room.
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length <= 0) return {};
  std::string message(static_cast<std::size_t>(length), '\0');
  std::vsnprintf(message.data(), message.size() + 1, format, args);
  return message;
}

void append_to_log_file(const std::string& path, const std::string& message) {
  std::FILE* file = std::fopen(path.c_str(), "a");
  if (!file) return;
  std::fwrite(message.data(), 1, message.size(), file);
  std::fflush(file);
  if (std::fclose(file) != 0)
    error_log("Cannot close \"%s\"; %s\n", path.c_str(), std::strerror(errno));
}

}  // namespace

void error_log(const char* format, ...) {
  const std::string path = file_source ? file_source() : std::string();
  if (path.empty() && !log_mirror) return;
  va_list args;
  va_start(args, format);
  const std::string message = format_message(format, args);
  va_end(args);
  if (log_mirror) log_mirror(message);
  if (!path.empty()) append_to_log_file(path, message);
}

void set_log_mirror(std::function<void(std::string_view)> mirror) {
  log_mirror = std::move(mirror);
}

}  // namespace mnemara

namespace mnemara::platform {

void set_log_file_source(log_file_source source) { file_source = source; }

}  // namespace mnemara::platform
