/*
 * Keeps the category forest in db.category_table. It finds or appends categories by cleaned name
 * and parent, swaps slots while rewriting every reference to them, orders the table so parents
 * precede children, repairs broken parent chains and walks subtrees. add_category searches
 * linearly from the end of the table. category_finder caches a map keyed by parent bytes and name
 * for bulk loading, and catches up on appended slots before each lookup. swap_categories clears
 * categories_ordered and order_categories sets it, and next_child relies on that flag to skip
 * indices.
 */
#include "core/category_tree.h"

#include <memory>
#include <string>
#include <utility>

#include "core/database.h"
#include "core/error_log.h"
#include "core/removal_generation.h"

namespace mnemara {
namespace {

category& at(int index) { return *db.category_table[static_cast<std::size_t>(index)]; }

int count() { return static_cast<int>(db.category_table.size()); }

// Grows the table by a fixed step, so that a run of additions reallocates
// rarely.
void make_room_for_one_more() {
  auto& table = db.category_table;
  // Spare capacity already exists, so push_back will not reallocate.
  if (table.size() < table.capacity()) return;
  // Reserves exactly category_table_step more: a full table of 64 slots grows to 128.
  table.reserve(table.size() + category_table_step);
}

// Parent in range, and following parents reaches a root within count() steps.
bool reaches_root(int c) {
  // A sound chain has at most count() links, so running past count() + 1 steps means a cycle.
  for (int steps = 0; steps <= count(); ++steps) {
    const int parent = at(c).parent;
    // A parent index past the table fails the check at once.
    if (parent >= count()) return false;
    if (parent == c) return true;
    c = parent;
  }
  return false;
}

template <typename Visit>
void for_each_category_reference(Visit visit) {
  for (auto& cat : db.category_table) visit(cat->parent);
  for (element* e = db.element_list; e; e = e->next) visit(e->ctgr);
  for (queue_entry* q = db.queue_list; q; q = q->next) visit(q->ctgr);
  // Taken items keep their category for the duplicate check of a re-read.
  for (queue_entry* q = db.taken_list; q; q = q->next) visit(q->ctgr);
}

int append_category(const std::string& clean, int parent) {
  // With the table full, logs and returns 0, the index of the first category, instead of a new
  // one.
  if (db.category_table.size() >= max_categories) {
    error_log("ERROR: add_category(): no room for category [%s]\n", clean.c_str());
    return 0;
  }
  make_room_for_one_more();
  auto cat = std::make_unique<category>();
  const int index = count();
  cat->name = clean;
  // cat_id comes from a counter that only grows, so an id stays fixed while indices move.
  cat->cat_id = ++db.last_cat_id;
  // For no_parent the new category names its own index, which makes it a root.
  cat->parent = static_cast<std::uint16_t>(parent == no_parent ? index : parent);
  db.category_table.push_back(std::move(cat));
  return index;
}

}  // namespace

std::string clean_category_name(std::string_view name) {
  // With no line feed, find gives npos and substr keeps the whole name.
  name = name.substr(0, name.find('\n'));
  std::string clean(name.substr(0, max_category_name));
  for (char& c : clean) {
    if (c == '"') c = '\'';
  }
  return clean;
}

int add_category(std::string_view name, int parent) {
  if (name.empty() || name.front() == '\n') return 0;
  const std::string clean = clean_category_name(name);
  if (parent < 0) parent = no_parent;
  for (int k = count() - 1; k >= 0; --k) {
    const category& cat = at(k);
    if (cat.name != clean) continue;
    // k != parent keeps a root from matching as its own child. Example: add_category("root", 0)
    // with root 0 named "root" appends a child instead of returning 0.
    const bool same_parent = cat.parent == parent && k != parent;
    // With no_parent, any root of that name matches.
    if (same_parent || (parent == no_parent && is_root_category(k))) return k;
  }
  return append_category(clean, parent);
}

bool rename_category(int index, std::string_view name) {
  std::string clean = clean_category_name(name);
  if (clean.empty()) return false;
  at(index).name = std::move(clean);
  mark_modified();
  return true;
}

int category_finder::find_or_add(std::string_view name, int parent) {
  if (name.empty() || name.front() == '\n') return 0;
  const std::string clean = clean_category_name(name);
  if (parent < 0) parent = no_parent;
  // Brings the map up to date with categories appended since the last call, including those from
  // add_category.
  index_new_categories();
  if (const auto known = index_.find(key(clean, parent)); known != index_.end()) {
    return known->second;
  }
  return append_category(clean, parent);
}

// A root is filed under no_parent, as add_category finds it; a later index
// replaces an earlier one, as add_category searches from the end.
void category_finder::index_new_categories() {
  for (; indexed_ < db.category_table.size(); ++indexed_) {
    const int k = static_cast<int>(indexed_);
    // A later index overwrites an earlier one, matching add_category, which searches from the end.
    index_[key(at(k).name, is_root_category(k) ? no_parent : at(k).parent)] = k;
  }
}

const std::string& category_finder::key(std::string_view clean_name, int parent) {
  // The parent's raw bytes have a fixed size, so parent and name need no separator.
  key_.assign(reinterpret_cast<const char*>(&parent), sizeof parent);
  key_.append(clean_name);
  return key_;
}

void create_root_category() {
  make_room_for_one_more();
  auto root = std::make_unique<category>();
  root->name = "root";
  // Inserted at the front, so the new root takes index 0.
  db.category_table.insert(db.category_table.begin(), std::move(root));
}

void swap_categories(int i, int j) {
  std::swap(db.category_table[static_cast<std::size_t>(i)],
            db.category_table[static_cast<std::size_t>(j)]);
  // Each reference to i now points to j and each reference to j to i, so children, elements and
  // queue entries follow their category to its new slot.
  for_each_category_reference([i, j](std::uint16_t& ref) {
    if (ref == i) {
      ref = static_cast<std::uint16_t>(j);
    } else if (ref == j) {
      ref = static_cast<std::uint16_t>(i);
    }
  });
  db.categories_ordered = false;
  mark_modified();
}

void order_categories() {
  if (db.categories_ordered) return;
  // Scans downward. When a category's parent sits after it, the two are swapped and the scan
  // restarts from the end, since the swap rewrote references elsewhere. Example: category 0 with
  // parent 2 swaps with it, leaving the parent at 0 and the child at 2.
  for (int i = count() - 1; i >= 0;) {
    const int parent = at(i).parent;
    // An out-of-range parent cannot be swapped and is skipped.
    if (parent > i && parent < count()) {
      swap_categories(i, parent);
      i = count() - 1;
    } else {
      --i;
    }
  }
  db.categories_ordered = true;
}

int repair_category_parents() {
  int repaired = 0;
  for (int c = 0; c < count(); ++c) {
    if (reaches_root(c)) continue;
    error_log("Warning: category [%s] had no valid parent (%d); it becomes a root category\n",
              at(c).name.c_str(), at(c).parent);
    // Pointing at itself makes c a root, which ends every walk.
    at(c).parent = static_cast<std::uint16_t>(c);
    ++repaired;
  }
  return repaired;
}

int category_index_by_id(std::uint16_t id) {
  for (int k = count() - 1; k >= 0; --k) {
    if (at(k).cat_id == id) return k;
  }
  return -1;
}

void free_categories() {
  // A removal is noted only when there was something to remove.
  if (!db.category_table.empty()) note_removal();
  db.category_table.clear();
  db.category_table.shrink_to_fit();
}

bool is_root_category(int index) { return at(index).parent == index; }

int next_child(int c, int after) {
  int k = after + 1;
  // In an ordered table every child index exceeds its parent's, so the search can start after c.
  if (db.categories_ordered && k <= c) k = c + 1;
  for (; k < count(); ++k) {
    if (k != c && at(k).parent == c) return k;
  }
  return -1;
}

bool category_name_exists(std::string_view name, int parent) {
  for (int k = count() - 1; k >= 0; --k) {
    const category& cat = at(k);
    if (cat.name != name) continue;
    // A negative parent asks for a root of that name.
    if (parent < 0 ? is_root_category(k) : cat.parent == parent) return true;
  }
  return false;
}

bool is_in_subtree(int ancestor, int c) {
  if (c == ancestor) return true;
  // Bounded by the table size, so a damaged parent chain cannot loop.
  for (int steps = 0; steps < count() && c < count() && !is_root_category(c); ++steps) {
    c = at(c).parent;
    if (c == ancestor) return true;
  }
  return false;
}

bool in_categories(const category_selection* selection, int c) {
  if (!selection) return true;
  for (int listed : *selection) {
    // A -1 ends the list early.
    if (listed < 0) break;
    if (is_in_subtree(listed, c)) return true;
  }
  return false;
}

}  // namespace mnemara
