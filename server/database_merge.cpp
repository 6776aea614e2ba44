/*
 * Builds one learning database from a base version and two versions changed since it, the device's
 * and the current. Each database is wrapped in a merge_side, which indexes its elements by id and
 * maps its category numbers into the merged category table. database_merger counts queue entries
 * by text when it is built; merge_elements walks the current's elements and then the device's
 * leftovers, keeping or combining each part. elements must follow merge_elements and be called
 * only once, because it moves the result out. merge_databases runs these steps, checks the
 * server's limits and fills in the categories, times and user cases.
 */
#include "server/database_merge.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "server/category_merge.h"
#include "server/limits.h"

namespace mnemara::server {
namespace {

// The wire carries a 2-byte category count, and ctgr is 16 bits.
constexpr std::size_t max_categories = 0xFFFF;

// Sorted by id; equal ids in list order, so the first found is the first
// in the list.
using id_index = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// Pairs of (id, position) sort on both members, so equal ids end up in ascending list position;
// that is what lets find return the first occurrence.
id_index index_ids(const std::vector<stored_element>& elements) {
  id_index index;
  index.reserve(elements.size());
  for (std::size_t i = 0; i < elements.size(); ++i)
    index.emplace_back(elements[i].id, static_cast<std::uint32_t>(i));
  std::ranges::sort(index);
  return index;
}

// One database seen through the merged category table.
class merge_side {
 public:
  // Keeps references to the database and its category map, so both must outlive this object; a
  // ctgr outside the map becomes unknown_category.
  merge_side(const learning_database& db, const std::vector<std::uint32_t>& categories,
             std::uint32_t unknown_category)
      : db_(db),
        categories_(categories),
        unknown_(unknown_category),
        ids_(index_ids(db.elements)) {}

  const std::vector<stored_element>& elements() const { return db_.elements; }
  const std::vector<stored_queue_entry>& queue() const { return db_.queue; }

  // Position of the first element with this id.
  std::optional<std::uint32_t> find(std::uint32_t id) const {
    // Searching for (id, 0) lands on the lowest position among the pairs with this id, since no
    // position is below 0.
    const auto at = std::ranges::lower_bound(ids_, std::pair{id, std::uint32_t{0}});
    if (at == ids_.end() || at->first != id) return std::nullopt;
    return at->second;
  }
  const stored_element* element(std::uint32_t id) const {
    const auto at = find(id);
    return at ? &db_.elements[*at] : nullptr;
  }
  // True only for the earliest of several elements sharing an id; later duplicates are treated as
  // items of their own.
  bool first_of_its_id(std::uint32_t position) const {
    return find(db_.elements[position].id) == position;
  }
  // For example, with a map of size 3, ctgr 1 gives categories_[1] and ctgr 7 gives unknown_.
  std::uint32_t category(std::uint16_t ctgr) const {
    return ctgr < categories_.size() ? categories_[ctgr] : unknown_;
  }
  const id_index& ids() const { return ids_; }

 private:
  const learning_database& db_;
  const std::vector<std::uint32_t>& categories_;
  std::uint32_t unknown_;
  id_index ids_;
};

// An element with its category as an index of the merged table.
struct element_view {
  const stored_element* e = nullptr;
  std::uint32_t category = 0;
};

element_view view(const merge_side& side, const stored_element& e) {
  return {&e, side.category(e.fields.ctgr)};
}

bool same_q(const element_view& x, const element_view& y) { return x.e->q == y.e->q; }
bool same_a(const element_view& x, const element_view& y) { return x.e->a == y.e->a; }
bool same_category(const element_view& x, const element_view& y) {
  return x.category == y.category;
}
bool same_schedule(const element_view& x, const element_view& y) {
  const element_fields& f = x.e->fields;
  const element_fields& g = y.e->fields;
  // Category and links are left out here because pick judges them as parts of their own.
  return std::tie(f.tm_t_rpt, f.stm_t_rpt, f.l_ivl, f.rl_l_ivl, f.ivl, f.rp, f.gr) ==
         std::tie(g.tm_t_rpt, g.stm_t_rpt, g.l_ivl, g.rl_l_ivl, g.ivl, g.rp, g.gr);
}
bool same_links(const element_view& x, const element_view& y) {
  return x.e->fields.sstick == y.e->fields.sstick && x.e->fields.hstick == y.e->fields.hstick;
}
bool same_item(const element_view& x, const element_view& y) {
  return same_q(x, y) && same_a(x, y) && same_category(x, y) && same_schedule(x, y) &&
         same_links(x, y);
}

// Compared as a tuple: stm_t_rpt first, then rp, then tm_t_rpt minus ivl cut to 16 bits; for
// example, tm_t_rpt 500 and ivl 20 give 480.
auto last_review(const element_fields& f) {
  return std::tuple(f.stm_t_rpt, f.rp, static_cast<std::uint16_t>(f.tm_t_rpt - f.ivl));
}

// The part from the side that changed it; changed on both, from `later`.
template <typename Same>
const element_view& pick(const element_view* base, const element_view& device,
                         const element_view& current, const element_view& later, Same same) {
  // If the device still matches the base, only the current can have changed this part, so the
  // current's is taken. The reverse case takes the device's. With no base, or when both sides
  // changed it, matching values come from the current and differing ones from `later`.
  if (base && same(*base, device)) return current;
  if (base && same(*base, current)) return device;
  if (same(device, current)) return current;
  return later;
}

// Both sides' element of one item, part by part; the current's id.
stored_element combine(const element_view* base, const element_view& device,
                       const element_view& current) {
  // The comparison is strict, so a tie in last review makes the current the later side.
  const element_view& later =
      last_review(device.e->fields) > last_review(current.e->fields) ? device : current;
  stored_element m;
  m.id = current.e->id;
  m.q = pick(base, device, current, later, same_q).e->q;
  m.a = pick(base, device, current, later, same_a).e->a;
  // The whole field block is copied first, and category and links are overwritten after it; in the
  // other order the schedule pick would undo them.
  m.fields = pick(base, device, current, later, same_schedule).e->fields;
  // The merged table holds at most 0xFFFF categories, so the index fits in 16 bits. pick never
  // returns the base, so the base's unknown value cannot land here.
  m.fields.ctgr =
      static_cast<std::uint16_t>(pick(base, device, current, later, same_category).category);
  const element_fields& links = pick(base, device, current, later, same_links).e->fields;
  m.fields.sstick = links.sstick;
  m.fields.hstick = links.hstick;
  return m;
}

// Copies the element unchanged, except that ctgr is rewritten into the merged table's numbering.
stored_element taken(const element_view& v) {
  stored_element m = *v.e;
  m.fields.ctgr = static_cast<std::uint16_t>(v.category);
  return m;
}

// A queue entry by its category in the merged table and its texts.
struct queue_text {
  // Category comes first in the defaulted ordering; the views point into the databases' strings,
  // so those databases must outlive every map keyed by this type.
  std::uint32_t category = 0;
  std::string_view q;
  std::string_view a;
  friend auto operator<=>(const queue_text&, const queue_text&) = default;
};

struct queue_copies {
  std::size_t base = 0;
  std::size_t device = 0;
  std::size_t current = 0;
  bool learnt = false;  // an element new on either side holds it
  // Applies the three-way rule to copy counts. Base 2, device 1, current 2 gives 1, keeping the
  // device's removal. Base 1, device 3, current 2 gives 3, the larger count. Text learnt as an
  // element on either side gives 0.
  std::size_t merged() const {
    if (learnt) return 0;
    if (device == base) return current;
    if (current == base) return device;
    return std::max(device, current);
  }
};

queue_text text_of(const merge_side& side, const stored_queue_entry& entry) {
  return {side.category(entry.ctgr), entry.q, entry.a};
}
queue_text text_of(const element_view& v) { return {v.category, v.e->q, v.e->a}; }

// Which element of each side a merged element stands for.
struct merged_origin {
  const stored_element* on_device = nullptr;
  const stored_element* on_current = nullptr;
};

class database_merger {
 public:
  // The base uses no_merged_category for unmapped numbers while the other two sides use 0. The
  // queue is counted here so that index_learnt_on_current can find the base's copies.
  database_merger(const learning_database& base, const learning_database& device,
                  const learning_database& current, const category_merge& categories)
      : base_(base, categories.from_base, no_merged_category),
        device_(device, categories.from_device, 0),
        current_(current, categories.from_current, 0),
        device_used_(device.elements.size(), false) {
    count_queue();
  }

  // The learnt index must be built before the current's elements are taken, because take_device
  // relies on it to pair new device elements.
  void merge_elements() {
    index_learnt_on_current();
    // The merge holds at most every element of both sides, so the reserves cover every push that
    // follows.
    const std::size_t most = current_.elements().size() + device_.elements().size();
    merged_.reserve(most);
    origins_.reserve(most);
    item_of_current_.reserve(current_.elements().size());
    for (std::uint32_t i = 0; i < current_.elements().size(); ++i) take_current(i);
    // device_used_ marks device elements already paired with a current element of the same id;
    // only the others are taken here.
    for (std::uint32_t i = 0; i < device_.elements().size(); ++i)
      if (!device_used_[i]) take_device(i);
  }

  // An item counts as updated on a side when no element of that side stands behind it or when it
  // differs from that element, with both seen in merged numbering.
  std::vector<stored_element> elements(merge_counts& counts) {
    std::size_t from_device = 0;
    std::size_t from_current = 0;
    for (std::size_t i = 0; i < merged_.size(); ++i) {
      // ctgr is already a merged index here, so it is used as the category directly.
      const element_view m{&merged_[i], merged_[i].fields.ctgr};
      const merged_origin& origin = origins_[i];
      from_device += origin.on_device ? 1 : 0;
      from_current += origin.on_current ? 1 : 0;
      if (!origin.on_device || !same_item(m, view(device_, *origin.on_device)))
        ++counts.updated_on_device;
      if (!origin.on_current || !same_item(m, view(current_, *origin.on_current)))
        ++counts.updated_on_current;
    }
    // Elements the merge dropped.
    counts.updated_on_device += device_.elements().size() - from_device;
    counts.updated_on_current += current_.elements().size() - from_current;
    // Moves the merged elements out, which leaves merged_ empty for any later call.
    return std::move(merged_);
  }

  // The learnt marks are set first so that merged() drops queue texts that became elements. Each
  // side's entries are emitted until their text reaches its merged count, the current's first. For
  // example, with a count of 3, current copies 2 and device copies 3, two entries come from the
  // current and one from the device.
  std::vector<stored_queue_entry> queue(merge_counts& counts) {
    mark_learnt(device_);
    mark_learnt(current_);
    std::vector<stored_queue_entry> merged;
    std::map<queue_text, std::size_t> emitted;
    for (const merge_side* side : {&current_, &device_}) {
      for (const stored_queue_entry& entry : side->queue()) {
        const queue_text text = text_of(*side, entry);
        // count_queue already inserted every text of both sides, so the queue_ lookup below adds
        // nothing new.
        std::size_t& done = emitted[text];
        if (done >= queue_[text].merged()) continue;
        ++done;
        merged.push_back(entry);
        merged.back().ctgr = static_cast<std::uint16_t>(text.category);
      }
    }
    for (const auto& [text, copies] : queue_) {
      const std::size_t m = copies.merged();
      // Each side's change is the distance between its copy count and the merged count.
      counts.updated_on_device += m > copies.device ? m - copies.device : copies.device - m;
      counts.updated_on_current += m > copies.current ? m - copies.current : copies.current - m;
    }
    return merged;
  }

 private:
  void count_queue() {
    for (const stored_queue_entry& e : base_.queue()) ++queue_[text_of(base_, e)].base;
    for (const stored_queue_entry& e : device_.queue()) ++queue_[text_of(device_, e)].device;
    for (const stored_queue_entry& e : current_.queue()) ++queue_[text_of(current_, e)].current;
  }

  // An element is new since the base when the base holds no element with its id.
  bool new_since_base(const stored_element& e) const { return !base_.find(e.id); }

  // A queue entry learnt on both sides becomes an element on each, under
  // two ids: one item all the same.
  void index_learnt_on_current() {
    // Records, for each queue text the base held, the first current element new since the base
    // with that text, so that a device element learnt from the same entry can join it.
    for (std::uint32_t i = 0; i < current_.elements().size(); ++i) {
      const stored_element& e = current_.elements()[i];
      if (!new_since_base(e)) continue;
      const auto copies = queue_.find(text_of(view(current_, e)));
      if (copies != queue_.end() && copies->second.base > 0)
        learnt_on_current_.try_emplace(copies->first, i);
    }
  }

  void mark_learnt(const merge_side& side) {
    // An element new on either side with a matching text marks that text, and merged() then keeps
    // no copy of it.
    if (queue_.empty()) return;
    for (const stored_element& e : side.elements()) {
      if (!new_since_base(e)) continue;
      const auto copies = queue_.find(text_of(view(side, e)));
      if (copies != queue_.end()) copies->second.learnt = true;
    }
  }

  void take_current(std::uint32_t i) {
    const stored_element& c = current_.elements()[i];
    // Pushed before any branch, so current position i always maps to the merged index its item
    // gets if it is kept.
    item_of_current_.push_back(merged_.size());
    // A later duplicate id on the current is kept as its own item under a fresh id, with no device
    // partner.
    if (!current_.first_of_its_id(i)) {
      add(taken(view(current_, c)), nullptr, &c, true);
      return;
    }
    const stored_element* b = base_.element(c.id);
    const auto d_at = device_.find(c.id);
    const stored_element* d = d_at ? &device_.elements()[*d_at] : nullptr;
    const element_view cv = view(current_, c);
    // When both sides hold the same item, whatever the base held, the current's copy is taken and
    // the device's is marked used.
    if (d && same_item(view(device_, *d), cv)) {
      // The same on both sides, whatever the base held: most elements.
      device_used_[*d_at] = true;
      add(taken(cv), d, &c);
    } else if (b && d) {
      const element_view bv = view(base_, *b);
      device_used_[*d_at] = true;
      add(combine(&bv, view(device_, *d), cv), d, &c);
    } else if (b) {
      // Deleted on the device: gone unless changed here.
      if (!same_item(view(base_, *b), cv)) add(taken(cv), nullptr, &c);
    } else {
      add(taken(cv), nullptr, &c);
    }
  }

  void take_device(std::uint32_t i) {
    const stored_element& d = device_.elements()[i];
    const element_view dv = view(device_, d);
    const bool first = device_.first_of_its_id(i);
    // Only a first occurrence can have a base partner. Because this element was left unused,
    // finding the base here means the current no longer holds the id as the same item.
    const stored_element* b = first ? base_.element(d.id) : nullptr;
    if (b) {
      // Deleted here: gone unless changed on the device.
      if (!same_item(view(base_, *b), dv)) add(taken(dv), &d, nullptr);
      return;
    }
    if (pair_with_learnt_on_current(d)) return;
    // The device's copy needs a new id when it is a later duplicate on the device or when the
    // current already uses its id for another item.
    add(taken(dv), &d, nullptr, !first || current_.find(d.id).has_value());
  }

  bool pair_with_learnt_on_current(const stored_element& d) {
    const auto at = learnt_on_current_.find(text_of(view(device_, d)));
    if (at == learnt_on_current_.end()) return false;
    const stored_element& c = current_.elements()[at->second];
    const std::size_t item = item_of_current_[at->second];
    // The join is refused when that merged item already has a device origin, or when its current
    // origin is no longer this element.
    if (origins_[item].on_device || origins_[item].on_current != &c) return false;
    // With no base, parts that agree are kept and parts that differ come from the side reviewed
    // later.
    merged_[item] = combine(nullptr, view(device_, d), view(current_, c));
    origins_[item].on_device = &d;
    learnt_on_current_.erase(at);
    return true;
  }

  void add(stored_element e, const stored_element* d, const stored_element* c,
           bool renumber = false) {
    if (renumber) e.id = free_id_after(e.id);
    merged_.push_back(std::move(e));
    origins_.push_back({d, c});
  }

  // Ids are creation times: the next second free in all three databases.
  std::uint32_t free_id_after(std::uint32_t id) {
    // Scans upward past ids held by any of the three databases or already handed out. For example,
    // from 100 with 101 on the current and 102 given, the result is 103.
    std::uint32_t candidate = id + 1;
    while (base_.find(candidate) || device_.find(candidate) || current_.find(candidate) ||
           given_ids_.contains(candidate))
      ++candidate;
    given_ids_.insert(candidate);
    return candidate;
  }

  merge_side base_;
  merge_side device_;
  merge_side current_;
  // Indexed by device position; set when a current element of the same id claims the device
  // element.
  std::vector<bool> device_used_;
  std::map<queue_text, queue_copies> queue_;
  std::map<queue_text, std::uint32_t> learnt_on_current_;
  std::vector<stored_element> merged_;
  // Parallel to merged_: entry i names the side elements behind merged item i.
  std::vector<merged_origin> origins_;
  // Indexed by current position and holding the merged index given to that element.
  std::vector<std::size_t> item_of_current_;
  std::set<std::uint32_t> given_ids_;
};

// Each case as often as the side holding it more often; the current's
// first, then the device's, up to the server's cap.
std::string merge_user_cases(const std::string& device, const std::string& current) {
  // The current's whole cases, capped at max_user_cases, with trailing bytes short of a full case
  // dropped. Each held copy cancels one equal device case. For example, current A A B and device A
  // C A A give A A B C A.
  std::string merged = current.substr(
      0, std::min(current.size() / user_case_bytes, std::size_t{max_user_cases}) * user_case_bytes);
  std::map<std::string_view, std::size_t> held;
  for (std::size_t at = 0; at + user_case_bytes <= merged.size(); at += user_case_bytes)
    ++held[std::string_view(current).substr(at, user_case_bytes)];
  for (std::size_t at = 0; at + user_case_bytes <= device.size(); at += user_case_bytes) {
    // Stops appending once the cap is reached, even with device cases left over.
    if (merged.size() / user_case_bytes >= max_user_cases) break;
    const std::string_view one = std::string_view(device).substr(at, user_case_bytes);
    const auto same = held.find(one);
    if (same != held.end() && same->second > 0) {
      --same->second;
      continue;
    }
    merged.append(one);
  }
  return merged;
}

}  // namespace

merge_result merge_databases(const learning_database& base, const learning_database& device,
                             const learning_database& current) {
  merge_result result;
  category_merge categories =
      merge_categories(base.categories, device.categories, current.categories);
  // The category limit is checked before any element is merged.
  if (categories.merged.size() > max_categories) {
    result.refusal = merge_refusal::too_many_categories;
    return result;
  }
  // Every item needs a category to stand in.
  if (categories.merged.empty()) categories.merged.push_back(stored_category{});

  database_merger merger(base, device, current, categories);
  merger.merge_elements();
  learning_database& m = result.merged;
  m.elements = merger.elements(result.counts);
  m.queue = merger.queue(result.counts);
  if (m.elements.size() > max_elements) result.refusal = merge_refusal::too_many_elements;
  // When both limits are exceeded, the queue refusal replaces the element refusal.
  if (m.queue.size() > max_queue_entries) result.refusal = merge_refusal::too_many_queue_entries;
  if (result.refusal != merge_refusal::none) {
    // On refusal the merged database is emptied, but the counts already gathered are kept.
    result.merged = {};
    return result;
  }
  m.categories = std::move(categories.merged);
  // Runs after the table has been moved into m and the elements and queue are final, since it
  // works on m.
  drop_deleted_categories(categories, m);
  m.time_of_start = current.time_of_start;
  m.last_modified = std::max(device.last_modified, current.last_modified);
  m.user_cases = merge_user_cases(device.user_cases, current.user_cases);
  // The strict comparison gives the current's weights on a tie.
  m.weights =
      device.user_cases.size() > current.user_cases.size() ? device.weights : current.weights;
  return result;
}

const char* describe(merge_refusal refusal) {
  switch (refusal) {
    case merge_refusal::none:
      return "merged";
    case merge_refusal::too_many_elements:
      return "the merged database would hold too many elements";
    case merge_refusal::too_many_queue_entries:
      return "the merged database would hold too many queue entries";
    case merge_refusal::too_many_categories:
      return "the merged database would hold too many categories";
  }
  // Reached only for a value outside the named enumerators.
  return "unknown";
}

}  // namespace mnemara::server
