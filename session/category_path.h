// Categories named by a path "a/b/c": the root a, its child b, b's child c.
// How the command-line tool names them, where the window has its tree.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mnemara {

// Deepest path kept: queue.txt nests its category blocks no deeper.
constexpr std::size_t deepest_category_path = 63;

// Whether the table has room for `more` categories.
bool room_for_categories(std::size_t more);

// The names along a path, each cleaned as a category's name is; none when
// the path is empty or has an empty part ("a//b", "/a", "a/").
std::optional<std::vector<std::string>> category_path_names(std::string_view path);

// The index of the category at the end of the path in the open database;
// none when any part of it is missing.
std::optional<int> find_category_path(std::string_view path);

// The path "a/b/c" of category `index` from its root; "" for an index out
// of range. A parent chain that never reaches a root ends after as many
// steps as the table has categories.
std::string category_path_of(int index);

// As find_category_path, creating the categories that are missing; none
// when the path is malformed or the table has no room for them.
std::optional<int> add_category_path(std::string_view path);

// The same for names already apart, where a name may hold "/" (an imported
// deck's); none when a name is empty or the table has no room.
std::optional<int> add_category_names(const std::vector<std::string>& names);

// How many categories add_category_names would create for all these paths
// together, so that a caller can check the room before it adds anything.
std::size_t missing_categories(const std::vector<std::vector<std::string>>& paths);

}  // namespace mnemara
