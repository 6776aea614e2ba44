/*
 * Holds the data directory as a process-wide string that defaults to "data/". set_data_dir
 * replaces it and adds a trailing slash, and data_path builds file paths by prefixing it.
 */
#include "core/data_dir.h"

#include <cstring>

#include "core/error_log.h"
#include "core/fatal.h"

namespace mnemara {
namespace {
std::string current_data_dir = "data/";
}

const std::string& data_dir() { return current_data_dir; }

std::size_t set_data_dir(const char* path) {
  // A null or empty path restores "data/" and returns 5.
  if (!path || !*path) {
    current_data_dir = "data/";
    return current_data_dir.size();
  }
  if (std::strlen(path) > max_data_dir_path) {
    error_log("FATAL ERROR: set_data_dir(): path_to_data_dir too long\n");
    fatal_exit();
  }
  current_data_dir = path;
  // Example: "/srv/deck" is stored as "/srv/deck/" and 10 is returned.
  if (current_data_dir.back() != '/') current_data_dir += '/';
  return current_data_dir.size();
}

std::string data_path(std::string_view name) {
  std::string path = current_data_dir;
  path += name;
  return path;
}

}  // namespace mnemara
