#include "server/category_merge.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <utility>

namespace mnemara::server {
namespace {

constexpr std::uint32_t root = 0xFFFFFFFF;

// A table with every parent made safe: root, or a link that reaches a root.
struct category_table {
  explicit category_table(const std::vector<stored_category>& categories);
  bool holds(std::uint32_t parent, const std::string& name) const {
    return names.contains({parent, name});
  }
  // Parents before children.
  std::vector<std::uint32_t> top_down() const;

  const std::vector<stored_category>& categories;
  std::vector<std::uint32_t> parent;                                     // root or an index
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
    for (std::uint32_t at = start; state[at] == unseen;) {
      state[at] = walking;
      chain.push_back(at);
      const std::uint32_t up = categories[at].parent;
      if (up >= count || up == at || state[up] == walking) break;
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
    take_current();
    result_.from_device.assign(device_.parent.size(), no_merged_category);
    for (const std::uint32_t i : device_.top_down()) result_.from_device[i] = place_device(i);
    result_.from_base.assign(base_.parent.size(), no_merged_category);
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
  }

  // Index i of `side` is base's category i under another name: same parent,
  // and neither table holds the other's name there.
  bool renamed(const category_table& side, std::uint32_t i) const {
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
    if (at == no_merged_category && renamed(device_, i)) {
      at = find(parent, base_.categories[i].name);
      if (at != no_merged_category && result_.merged[at].name == base_.categories[i].name) {
        result_.merged[at].name = mine.name;
        names_.try_emplace({parent, mine.name}, at);
      }
    }
    if (at == no_merged_category && unchanged_name(device_, i) && renamed(current_, i)) at = i;
    if (at == no_merged_category) return add(mine, parent);
    // A colour, picture or font changed on the device alone.
    if (at < base_.categories.size() && (unchanged_name(device_, i) || renamed(device_, i)) &&
        at == i && same_look(result_.merged[at], base_.categories[i]))
      take_look(result_.merged[at], mine);
    return at;
  }

  std::uint32_t add(const stored_category& mine, std::uint32_t parent) {
    const auto at = static_cast<std::uint32_t>(result_.merged.size());
    stored_category c = mine;
    c.parent = static_cast<std::uint16_t>(parent == root ? at : parent);
    result_.merged.push_back(std::move(c));
    names_.try_emplace({parent, mine.name}, at);
    return at;
  }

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
