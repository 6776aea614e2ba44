/*
 * Makes a uniquely named directory under the system temporary path, reads, writes and checks files
 * in it by name relative to it, and removes the whole tree when destroyed.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace mnemara::testing {

temp_dir::temp_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "mnemara-test-XXXXXX").string();
  // mkdtemp rewrites the trailing XXXXXX in place, so the pattern string itself becomes the new
  // directory's path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

temp_dir::~temp_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void temp_dir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string temp_dir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool temp_dir::exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

}  // namespace mnemara::testing
