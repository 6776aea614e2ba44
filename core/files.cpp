/*
 * Routes writing, committing, closing and renaming through the platform layer, where tests can
 * make each step fail. replace_file chains them as open, write, commit, close, rename. The rename
 * runs only after the bytes are forced to storage and the stream is closed, and any failed step
 * deletes the temporary instead.
 */
#include "core/files.h"

#include <cerrno>
#include <cstring>

#include "core/error_log.h"
#include "platform/files.h"

namespace mnemara {

std::FILE* fopen_utf8(const std::string& path, const char* mode) {
  std::string posix_mode;
  for (const char* c = mode; *c; ++c) {
    // Other letters pass through unchanged; for example "wbc" becomes "wbe".
    if (*c != 't' && *c != 'c') posix_mode += *c;
  }
  posix_mode += 'e';  // close on exec: no child inherits a database file
  return std::fopen(path.c_str(), posix_mode.c_str());
}

bool write_file(std::FILE* file, const void* bytes, std::size_t n) {
  return platform::write_bytes(file, bytes, n);
}

bool commit_file(std::FILE* file) { return platform::flush_to_storage(file); }

bool close_file(std::FILE* file, const std::string& path) {
  if (platform::close_stream(file)) return true;
  error_log("Cannot close \"%s\"; %s\n", path.c_str(), std::strerror(errno));
  return false;
}

int rename_file(const std::string& from, const std::string& to) {
  if (!platform::rename_over(from, to)) return 1;
  platform::sync_parent_directory(to);
  return 0;
}

int delete_file(const std::string& path) { return std::remove(path.c_str()) == 0 ? 0 : 1; }

bool replace_file(const std::string& path, std::string_view bytes) {
  const std::string temporary = path + ".tmp";
  std::FILE* file = fopen_utf8(temporary, "wbc");
  bool written =
      file != nullptr && write_file(file, bytes.data(), bytes.size()) && commit_file(file);
  // The stream is closed even after a failed write so it is not leaked, and the trailing &&
  // written keeps that earlier failure.
  if (file != nullptr) written = close_file(file, temporary) && written;
  if (written && rename_file(temporary, path) == 0) return true;
  delete_file(temporary);
  return false;
}

}  // namespace mnemara
