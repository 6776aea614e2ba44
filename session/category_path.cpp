/*
 * Resolves and creates slash-separated category paths against the global category table. A path is
 * split and each segment cleaned before use. Lookup walks from the roots down one name at a time,
 * creation adds level by level through add_category, and missing_categories counts the distinct
 * prefixes an import would have to create.
 */
#include "session/category_path.h"

#include <set>

#include "core/category_stack.h"
#include "core/category_tree.h"
#include "core/database.h"

namespace mnemara {
namespace {

// This is a linear scan, and the first match by index wins. A root is its own parent, so `k !=
// parent` keeps the parent itself from matching when it carries the same name.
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

static_assert(deepest_category_path == category_stack::max_depth);

bool room_for_categories(std::size_t more) {
  return db.category_table.size() + more <= max_categories;
}

// Examples: "A/B" gives {"A","B"}, while "A//B" or "A/" give none, because an empty cleaned
// segment rejects the whole path.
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

// The walk up the parents is capped at the table's size, so a cycle of parents cannot loop
// forever. It stops at a root, which names itself, or at a parent outside the table.
std::string category_path_of(int index) {
  const int count = static_cast<int>(db.category_table.size());
  if (index < 0 || index >= count) return {};
  std::vector<const std::string*> names;
  for (int c = index; names.size() < static_cast<std::size_t>(count);) {
    const category& cat = *db.category_table[static_cast<std::size_t>(c)];
    names.push_back(&cat.name);
    if (cat.parent == c || cat.parent >= count) break;
    c = cat.parent;
  }
  std::string path;
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (!path.empty()) path += '/';
    path += **name;
  }
  return path;
}

std::optional<int> add_category_path(std::string_view path) {
  const auto names = category_path_names(path);
  if (!names) return std::nullopt;
  return add_category_names(*names);
}

std::optional<int> add_category_names(const std::vector<std::string>& names) {
  // add_category answers 0 when the table is full: make sure it never is.
  if (names.empty() || db.category_table.size() + names.size() > max_categories)
    return std::nullopt;
  int parent = no_parent;
  for (const std::string& name : names) {
    if (clean_category_name(name).empty()) return std::nullopt;
    // Existing levels are reused, because add_category returns the index of a sibling that already
    // has the name.
    parent = add_category(name, parent);
  }
  return parent;
}

// Example: with only A present, the paths A/B/C and A/B/D need {A,B}, {A,B,C} and {A,B,D}, so the
// answer is 3. The set counts the shared A/B only once.
std::size_t missing_categories(const std::vector<std::vector<std::string>>& paths) {
  std::set<std::vector<std::string>> missing;
  for (const std::vector<std::string>& raw : paths) {
    std::vector<std::string> names;
    for (const std::string& name : raw) names.push_back(clean_category_name(name));
    int parent = no_parent;
    for (std::size_t depth = 0; depth < names.size(); ++depth) {
      const std::optional<int> found = find_child(names[depth], parent);
      if (!found) {
        // Once one level is missing, every deeper prefix of that path is missing too, so all of
        // them are recorded and the walk stops.
        for (std::size_t end = depth + 1; end <= names.size(); ++end)
          missing.emplace(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(end));
        break;
      }
      parent = *found;
    }
  }
  return missing.size();
}

}  // namespace mnemara
