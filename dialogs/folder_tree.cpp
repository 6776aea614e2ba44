/*
 * Answers the folder browser's questions about the file system through std::filesystem, with every
 * failure reported by an error code instead of an exception. A folder's subfolders come back
 * sorted; a typed path becomes the list of folder names below the root; existing_steps trims that
 * list to the part that exists on disk; full_path turns a list back into a path. existing_steps
 * builds each path it tests with full_path, so both use the same "/name/name/" form.
 */
#include "dialogs/folder_tree.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace mnemara {
namespace {

namespace fs = std::filesystem;

char folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive first, so "Docs" and "data" sit together; the bytes
// decide between names that differ only in case.
bool comes_before(const std::string& a, const std::string& b) {
  const auto fold_less = [](char x, char y) { return folded(x) < folded(y); };
  // Example: "Docs" and "data" fold to "docs" and "data"; 'a' is below 'o', so "data" comes first,
  // although 'D' comes before 'd' as a byte. Only names equal after folding, such as "ABC" and
  // "abc", reach the byte comparison.
  if (std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), fold_less)) return true;
  if (std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end(), fold_less)) return false;
  return a < b;
}

bool is_folder(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error);
}

}  // namespace

std::vector<std::string> subfolder_names(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, error);
  // An entry that vanishes or cannot be read while listing ends the list
  // there; what was found is still shown.
  for (; !error && it != fs::directory_iterator(); it.increment(error)) {
    if (is_folder(it->path())) names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(), comes_before);
  return names;
}

std::vector<std::string> path_steps(const std::string& path) {
  std::error_code error;
  // When fs::absolute fails it yields an empty path, so no steps are found and the result names
  // the root.
  const fs::path absolute = fs::absolute(path.empty() ? fs::path("/") : fs::path(path), error);
  std::vector<std::string> steps;
  for (const fs::path& part : absolute.relative_path()) {
    const std::string name = part.string();
    if (name.empty() || name == ".") continue;
    // A ".." removes the previous name but never climbs above the root: "/a/../../b" gives {"b"}.
    // This works on the text only; symbolic links are not followed.
    if (name == "..") {
      if (!steps.empty()) steps.pop_back();
      continue;
    }
    steps.push_back(name);
  }
  return steps;
}

std::vector<std::string> existing_steps(const std::vector<std::string>& steps) {
  std::vector<std::string> existing;
  for (const std::string& step : steps) {
    // Each test path is the folders found so far plus the next name, such as "/home/ann" for
    // {"home"} and "ann". The first name that is not a folder ends the list, even if later names
    // exist.
    if (!is_folder(full_path(existing) + step)) break;
    existing.push_back(step);
  }
  return existing;
}

std::string full_path(const std::vector<std::string>& steps) {
  std::string path = "/";
  for (const std::string& step : steps) path += step + '/';
  return path;
}

}  // namespace mnemara
