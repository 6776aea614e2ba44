#include "session/category_path.h"

#include "core/category_tree.h"
#include "core/database.h"

namespace mnemara {
namespace {

std::optional<int> find_child(const std::string& name, int parent) {
  const int count = static_cast<int>(db.category_table.size());
  for (int k = 0; k < count; ++k) {
    const category& cat = *db.category_table[static_cast<std::size_t>(k)];
    if (cat.name != name) continue;
    if (parent == no_parent ? is_root_category(k) : (cat.parent == parent && k != parent)) return k;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> category_path_names(std::string_view path) {
  std::vector<std::string> names;
  for (;;) {
    const std::size_t slash = path.find('/');
    const std::string name = clean_category_name(path.substr(0, slash));
    if (name.empty()) return std::nullopt;
    names.push_back(name);
    if (slash == std::string_view::npos) return names;
    path.remove_prefix(slash + 1);
  }
}

std::optional<int> find_category_path(std::string_view path) {
  const auto names = category_path_names(path);
  if (!names) return std::nullopt;
  int parent = no_parent;
  for (const std::string& name : *names) {
    const std::optional<int> found = find_child(name, parent);
    if (!found) return std::nullopt;
    parent = *found;
  }
  return parent;
}

std::optional<int> add_category_path(std::string_view path) {
  const auto names = category_path_names(path);
  // add_category answers 0 when the table is full: make sure it never is.
  if (!names || db.category_table.size() + names->size() > max_categories) return std::nullopt;
  int parent = no_parent;
  for (const std::string& name : *names) parent = add_category(name, parent);
  return parent;
}

}  // namespace mnemara
