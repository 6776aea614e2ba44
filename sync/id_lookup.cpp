#include "sync/id_lookup.h"

#include <map>
#include <unordered_map>
#include <vector>

#include "core/database.h"
#include "core/element_list.h"

namespace mnemara {

namespace {

struct id_node {
  element* item = nullptr;  // owned by element_list
  bool deleted = false;
};

// A balanced tree: ids from a file can arrive sorted, which would make a
// plain search tree a list (and a recursive free a stack overflow).
std::map<std::uint32_t, id_node> id_tree;

// Finds the first free id after `id` for renumbering. `jump` remembers, for
// an id met taken, an id at or before which every id was taken; ids are only
// ever added, so the jumps stay true and many equal ids cost no quadratic
// walk.
std::uint32_t next_free_id(std::uint32_t id,
                           std::unordered_map<std::uint32_t, std::uint32_t>& jump) {
  std::vector<std::uint32_t> path;
  std::uint32_t candidate = id + 1;
  while (id_tree.contains(candidate)) {
    path.push_back(candidate);
    auto known = jump.find(candidate);
    candidate = known != jump.end() ? known->second : candidate + 1;
  }
  for (std::uint32_t taken : path) jump[taken] = candidate;
  return candidate;
}

}  // namespace

void build_id_tree() {
  id_tree.clear();
  std::vector<element*> set_aside;
  for (element* e = db.element_list; e; e = e->next) {
    if (!id_tree.try_emplace(e->id, id_node{e, false}).second) set_aside.push_back(e);
  }
  std::unordered_map<std::uint32_t, std::uint32_t> jump;
  for (element* e : set_aside) {
    e->id = next_free_id(e->id, jump);
    id_tree.emplace(e->id, id_node{e, false});
  }
}

element* find_element_by_id(std::uint32_t id) {
  auto found = id_tree.find(id);
  return found != id_tree.end() ? found->second.item : nullptr;
}

bool mark_element_deleted(std::uint32_t id) {
  auto found = id_tree.find(id);
  if (found == id_tree.end()) return false;
  found->second.deleted = true;
  return true;
}

void free_id_tree() {
  std::vector<element*> doomed;
  for (const auto& [id, node] : id_tree) {
    if (node.deleted) doomed.push_back(node.item);
  }
  id_tree.clear();
  for (element* e : doomed) delete_element(e);
}

std::size_t id_tree_size() { return id_tree.size(); }

}  // namespace mnemara
