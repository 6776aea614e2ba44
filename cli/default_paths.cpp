#include "cli/default_paths.h"

#include <cstdlib>

namespace mnemara::cli {
namespace {

std::string documents_folder() {
  if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && *documents)
    return documents;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/Documents";
}

}  // namespace

std::string default_data_directory() { return documents_folder() + "/mnemaradb/"; }

}  // namespace mnemara::cli
