/*
 * Finds the default location for the server's account database from the environment and creates
 * its directory on demand, owner-only, reporting any failure on stderr.
 */
#include "server/database_path.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace mnemara::server {

std::string default_database_path() {
  std::string base;
  // XDG_DATA_HOME is used only when it holds an absolute path; an empty or relative value falls
  // back to HOME.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
    base = xdg;
  } else {
    const char* home = std::getenv("HOME");
    // With no HOME set, the path falls back to the working directory, ./.local/share.
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return base + "/mnemara-syncd/accounts.sqlite";
}

bool prepare_database_directory(const std::string& path) {
  const std::filesystem::path directory = std::filesystem::path(path).parent_path();
  // An empty parent path means a bare file name in the working directory, which needs nothing
  // created.
  if (directory.empty()) return true;
  std::error_code error;
  if (std::filesystem::is_directory(directory, error)) return true;
  std::filesystem::create_directories(directory, error);
  // Permissions are set only after a successful create, so an existing directory keeps its mode.
  if (!error)
    std::filesystem::permissions(directory, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
  if (error) {
    std::fprintf(stderr, "mnemara-syncd: cannot create %s: %s\n", directory.c_str(),
                 error.message().c_str());
    return false;
  }
  return true;
}

}  // namespace mnemara::server
