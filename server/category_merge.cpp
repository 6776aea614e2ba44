/*
 * Merges three versions of a category table (a base, the device's and the current one) into one,
 * and then prunes the result. Each input first becomes a category_table whose parents are cut to a
 * forest and indexed by parent and name. category_merger copies the current table and places the
 * device's categories parents first, by path, by a rename or as an addition. It then marks what
 * one side deleted and maps the base's categories last. drop_deleted_categories removes the marked
 * categories nothing needs and renumbers the database's references to the rest.
 */
#include "server/category_merge.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>

namespace mnemara::server {
namespace {

// The parent value of a root inside a category_table; stored categories mark a root by pointing at
// themselves instead.
constexpr std::uint32_t root = 0xFFFFFFFF;
constexpr std::uint32_t none = no_merged_category;

// A table with every parent made safe: root, or a link that reaches a root.
struct category_table {
  explicit category_table(const std::vector<stored_category>& categories);
  bool holds(std::uint32_t parent, const std::string& name) const {
    return names.contains({parent, name});
  }
  // Parents before children.
  std::vector<std::uint32_t> top_down() const;

  // Refers to the caller's vector, so a table must not outlive it.
  const std::vector<stored_category>& categories;
  std::vector<std::uint32_t> parent;                                     // root or an index
  // The key (parent, name) follows a path one step at a time; with duplicate names under one
  // parent, try_emplace keeps the lowest index.
  std::map<std::pair<std::uint32_t, std::string>, std::uint32_t> names;  // first of a path wins
};

// A parent outside the table, the category itself, or a link that closes a
// loop ends the walk up: that category becomes a root.
std::vector<std::uint32_t> safe_parents(const std::vector<stored_category>& categories) {
  const std::size_t count = categories.size();
  std::vector<std::uint32_t> parent(count, root);
  enum : unsigned char { unseen, walking, done };
  std::vector<unsigned char> state(count, unseen);
  std::vector<std::uint32_t> chain;
  for (std::uint32_t start = 0; start < count; ++start) {
    // Walks up from start until it meets a category finished in an earlier walk or a reason to
    // stop; each category is walked once.
    for (std::uint32_t at = start; state[at] == unseen;) {
      state[at] = walking;
      chain.push_back(at);
      const std::uint32_t up = categories[at].parent;
      // A self-parent is how a stored root looks, and a walking parent means this link closes a
      // loop, so the link is cut here. Example: 0 -> 1 and 1 -> 0 gives parent[0] = 1 and makes 1
      // a root.
      if (up >= count || up == at || state[up] == walking) break;
      // A done parent already has a safe chain, so the link stays and the next loop test ends the
      // walk.
      parent[at] = up;
      at = up;
    }
    for (const std::uint32_t i : chain) state[i] = done;
    chain.clear();
  }
  return parent;
}

category_table::category_table(const std::vector<stored_category>& table)
    : categories(table), parent(safe_parents(table)) {
  for (std::uint32_t i = 0; i < table.size(); ++i) names.try_emplace({parent[i], table[i].name}, i);
}

std::vector<std::uint32_t> category_table::top_down() const {
  constexpr std::uint32_t unknown = 0xFFFFFFFF;
  std::vector<std::uint32_t> depth(parent.size(), unknown);
  std::vector<std::uint32_t> chain;
  // Parents form a forest now, so each walk ends; each depth is found once.
  for (std::uint32_t i = 0; i < parent.size(); ++i) {
    std::uint32_t at = i;
    for (; at != root && depth[at] == unknown; at = parent[at]) chain.push_back(at);
    std::uint32_t d = at == root ? 0 : depth[at] + 1;
    // Depths are assigned from the top of the chain down; parents [root, 0, 1] give depths 0, 1,
    // 2.
    for (auto c = chain.rbegin(); c != chain.rend(); ++c) depth[*c] = d++;
    chain.clear();
  }
  std::vector<std::uint32_t> order(parent.size());
  std::iota(order.begin(), order.end(), 0u);
  std::ranges::stable_sort(order, {}, [&](std::uint32_t i) { return depth[i]; });
  return order;
}

bool same_look(const stored_category& x, const stored_category& y) {
  return std::tie(x.qbgclr, x.abgclr, x.qfntclr, x.afntclr, x.qimg, x.aimg, x.qfont, x.afont) ==
         std::tie(y.qbgclr, y.abgclr, y.qfntclr, y.afntclr, y.qimg, y.aimg, y.qfont, y.afont);
}

void take_look(stored_category& into, const stored_category& from) {
  const std::string name = into.name;
  const std::uint16_t parent = into.parent;
  into = from;
  into.name = name;
  into.parent = parent;
}

class category_merger {
 public:
  category_merger(const std::vector<stored_category>& base,
                  const std::vector<stored_category>& device,
                  const std::vector<stored_category>& current)
      : base_(base), device_(device), current_(current) {}

  category_merge run() {
    // Must come first: every later step looks up paths in names_ and relies on merged index i
    // being current index i.
    take_current();
    const std::vector<std::uint32_t> device_in_base = in_base(device_);
    result_.from_device.assign(device_.parent.size(), no_merged_category);
    // Parents first, so the from_device entry of a parent is set before its children look it up.
    for (const std::uint32_t i : device_.top_down()) {
      result_.from_device[i] = place_device(i);
      // The current version dropped what the base and the device hold.
      if (result_.from_device[i] >= current_.parent.size() && device_in_base[i] != none)
        result_.deleted_on_one_side[result_.from_device[i]] = true;
    }
    mark_deleted_on_device();
    result_.from_base.assign(base_.parent.size(), no_merged_category);
    // Runs after the device pass so that the paths and renames the device added are already in
    // names_.
    for (const std::uint32_t i : base_.top_down()) result_.from_base[i] = find_base(i);
    return std::move(result_);
  }

 private:
  void take_current() {
    for (std::uint32_t i = 0; i < current_.parent.size(); ++i) {
      stored_category c = current_.categories[i];
      c.parent = static_cast<std::uint16_t>(current_.parent[i] == root ? i : current_.parent[i]);
      result_.merged.push_back(std::move(c));
      result_.from_current.push_back(i);
    }
    names_ = current_.names;
    result_.deleted_on_one_side.assign(result_.merged.size(), false);
  }

  // Each category's counterpart in the base, by path (a rename followed),
  // or none.
  std::vector<std::uint32_t> in_base(const category_table& side) const {
    std::vector<std::uint32_t> map(side.parent.size(), none);
    for (const std::uint32_t i : side.top_down()) {
      // A parent with no base counterpart gives up = none, and the check below turns that into no
      // match.
      const std::uint32_t up = side.parent[i] == root ? root : map[side.parent[i]];
      const auto at = base_.names.find({up, side.categories[i].name});
      if (at != base_.names.end() && up != none)
        map[i] = at->second;
      else if (renamed(side, i))
        map[i] = i;
    }
    return map;
  }

  // The device dropped what the base and the current version hold.
  void mark_deleted_on_device() {
    // Marks the current categories some device category was placed on; merged indices past the
    // current table are device additions and are skipped.
    std::vector<bool> on_device(current_.parent.size(), false);
    for (const std::uint32_t at : result_.from_device)
      if (at < on_device.size()) on_device[at] = true;
    const std::vector<std::uint32_t> current_in_base = in_base(current_);
    for (std::uint32_t i = 0; i < on_device.size(); ++i)
      if (!on_device[i] && current_in_base[i] != none) result_.deleted_on_one_side[i] = true;
  }

  // Index i of `side` is base's category i under another name: same parent,
  // and neither table holds the other's name there.
  bool renamed(const category_table& side, std::uint32_t i) const {
    // Parents are compared as raw indices, with no mapping between the tables. Example: base 0 = A
    // and side 0 = B, both under root, with no A at root in side and no B at root in base, is a
    // rename.
    if (i >= base_.parent.size() || i >= side.parent.size()) return false;
    const std::uint32_t parent = base_.parent[i];
    const std::string& old_name = base_.categories[i].name;
    const std::string& new_name = side.categories[i].name;
    return side.parent[i] == parent && new_name != old_name && !side.holds(parent, old_name) &&
           !base_.holds(parent, new_name);
  }
  bool unchanged_name(const category_table& side, std::uint32_t i) const {
    return i < base_.parent.size() && i < side.parent.size() && side.parent[i] == base_.parent[i] &&
           side.categories[i].name == base_.categories[i].name;
  }

  std::uint32_t merged_parent(const category_table& table, const std::vector<std::uint32_t>& map,
                              std::uint32_t i) const {
    return table.parent[i] == root ? root : map[table.parent[i]];
  }

  std::uint32_t find(std::uint32_t parent, const std::string& name) const {
    const auto at = names_.find({parent, name});
    return at == names_.end() ? no_merged_category : at->second;
  }

  std::uint32_t place_device(std::uint32_t i) {
    const stored_category& mine = device_.categories[i];
    const std::uint32_t parent = merged_parent(device_, result_.from_device, i);
    std::uint32_t at = find(parent, mine.name);
    // The device renamed i, so the base's old name is looked up in the merged table and that entry
    // is renamed, unless it no longer bears that name because an earlier step renamed it. The old
    // key stays in names_, so find_base can still reach the entry.
    if (at == no_merged_category && renamed(device_, i)) {
      at = find(parent, base_.categories[i].name);
      if (at != no_merged_category && result_.merged[at].name == base_.categories[i].name) {
        result_.merged[at].name = mine.name;
        names_.try_emplace({parent, mine.name}, at);
      }
    }
    // The current version renamed i while the device kept it, so merged index i is that renamed
    // category.
    if (at == no_merged_category && unchanged_name(device_, i) && renamed(current_, i)) at = i;
    if (at == no_merged_category) return add(mine, parent);
    // A colour, picture or font changed on the device alone.
    if (at < base_.categories.size() && (unchanged_name(device_, i) || renamed(device_, i)) &&
        at == i && same_look(result_.merged[at], base_.categories[i]))
      take_look(result_.merged[at], mine);
    // The device's look is taken only for the base's own index and only while the merged entry
    // still has the base's look, so when both sides changed it the current one wins.
    return at;
  }

  std::uint32_t add(const stored_category& mine, std::uint32_t parent) {
    const auto at = static_cast<std::uint32_t>(result_.merged.size());
    stored_category c = mine;
    c.parent = static_cast<std::uint16_t>(parent == root ? at : parent);
    result_.merged.push_back(std::move(c));
    result_.deleted_on_one_side.push_back(false);
    names_.try_emplace({parent, mine.name}, at);
    return at;
  }

  // Tried in order: a path match, then the current version's rename, then the device's. from_base
  // stays no_merged_category when no side holds the category.
  std::uint32_t find_base(std::uint32_t i) const {
    const std::uint32_t parent = merged_parent(base_, result_.from_base, i);
    const std::uint32_t at = find(parent, base_.categories[i].name);
    if (at != no_merged_category) return at;
    if (renamed(current_, i)) return i;
    if (renamed(device_, i)) return result_.from_device[i];
    return no_merged_category;
  }

  category_table base_;
  category_table device_;
  category_table current_;
  std::map<std::pair<std::uint32_t, std::string>, std::uint32_t> names_;
  category_merge result_;
};

}  // namespace

category_merge merge_categories(const std::vector<stored_category>& base,
                                const std::vector<stored_category>& device,
                                const std::vector<stored_category>& current) {
  return category_merger(base, device, current).run();
}

}  // namespace mnemara::server

namespace mnemara::server {

void drop_deleted_categories(const category_merge& merge, learning_database& db) {
  std::vector<stored_category>& categories = db.categories;
  const std::size_t count = categories.size();
  std::vector<bool> needed(count, false);
  for (std::size_t i = 0; i < count; ++i)
    needed[i] = i >= merge.deleted_on_one_side.size() || !merge.deleted_on_one_side[i];
  // Anything an element or a queue entry uses stays, even when one side deleted it.
  for (const stored_element& e : db.elements) needed[e.fields.ctgr] = true;
  for (const stored_queue_entry& entry : db.queue) needed[entry.ctgr] = true;
  // A category kept keeps its parents.
  std::vector<bool> kept(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    if (!needed[i]) continue;
    // Climbs toward the root, marking ancestors, and stops at a category already kept; a root
    // stops the climb because it points at itself.
    for (std::size_t at = i; !kept[at]; at = categories[at].parent) kept[at] = true;
  }
  // Nothing to drop, so the table and references stay as they are; an empty table also ends here.
  if (std::ranges::find(kept, false) == kept.end()) return;
  if (std::ranges::find(kept, true) == kept.end()) kept[0] = true;  // one stays

  std::vector<std::uint16_t> renumbered(count, 0);
  std::size_t next = 0;
  // Kept categories get consecutive new indices in their old order: with kept [true, false, true],
  // 0 stays 0 and 2 becomes 1.
  for (std::size_t i = 0; i < count; ++i)
    if (kept[i]) renumbered[i] = static_cast<std::uint16_t>(next++);
  std::vector<stored_category> left;
  left.reserve(next);
  for (std::size_t i = 0; i < count; ++i) {
    if (!kept[i]) continue;
    left.push_back(std::move(categories[i]));
    left.back().parent = renumbered[left.back().parent];
  }
  categories = std::move(left);
  // Elements and queue entries point only at kept categories, since each of them was marked needed
  // above.
  for (stored_element& e : db.elements) e.fields.ctgr = renumbered[e.fields.ctgr];
  for (stored_queue_entry& entry : db.queue) entry.ctgr = renumbered[entry.ctgr];
}

}  // namespace mnemara::server
