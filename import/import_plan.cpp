#include "import/import_plan.h"

#include <map>
#include <string_view>
#include <unordered_map>

#include "calendar/calendar.h"
#include "core/category_stack.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "core/scheduling.h"
#include "core/strings.h"
#include "session/category_path.h"

namespace mnemara {
namespace {

std::vector<std::string> full_path(const std::vector<std::string>& under,
                                   const std::vector<std::string>& category) {
  std::vector<std::string> path = under;
  path.insert(path.end(), category.begin(), category.end());
  // queue.txt nests no deeper.
  if (path.size() > category_stack::max_depth) path.resize(category_stack::max_depth);
  return path;
}

// The items there already, counted by category and texts, and the queued
// texts in any category (the queue takes the same texts once): walking
// every list for each item would make a large import quadratic. Counted, so
// that two equal notes stay two items and importing them again adds none.
class known_items {
 public:
  known_items() {
    for (const queue_entry* e = db.queue_list; e; e = e->next) {
      ++there_[key(e->q.view(), e->a.view(), e->ctgr)];
      ++queued_there_[key(e->q.view(), e->a.view(), 0)];
    }
    for (const queue_entry* e = db.taken_list; e; e = e->next)
      ++there_[key(e->q.view(), e->a.view(), e->ctgr)];
    for (const element* e = db.element_list; e; e = e->next)
      ++there_[key(e->q.view(), e->a.view(), e->ctgr)];
  }

  // Whether the item may be added (as an element, or to the queue): the
  // import's n-th equal item only when fewer than n are there.
  bool take(const planned_item& item, std::uint16_t category) {
    if (!beyond_those_there(key(item.question, item.answer, category), there_, taken_))
      return false;
    return item.schedule ||
           beyond_those_there(key(item.question, item.answer, 0), queued_there_, queued_taken_);
  }

 private:
  using counts = std::unordered_map<std::string, std::size_t>;

  static bool beyond_those_there(const std::string& key, const counts& there, counts& taken) {
    const auto found = there.find(key);
    return ++taken[key] > (found == there.end() ? 0 : found->second);
  }

  static std::string key(std::string_view q, std::string_view a, std::uint16_t category) {
    return std::to_string(category) + ':' + std::to_string(q.size()) + ':' + std::string(q) +
           std::string(a);
  }

  counts there_;
  counts queued_there_;
  counts taken_;
  counts queued_taken_;
};

void add_scheduled(const planned_item& item, std::uint16_t category) {
  const imported_schedule& s = *item.schedule;
  auto* e = new element{};
  e->q = strdup_max(item.question, max_text_bytes);
  e->a = strdup_max(item.answer, max_text_bytes);
  e->id = item.created ? item.created : static_cast<std::uint32_t>(time_now());
  e->ctgr = category;
  e->tm_t_rpt = e->stm_t_rpt = s.tm_t_rpt;
  e->ivl = s.ivl;
  e->l_ivl = s.l_ivl;
  e->rl_l_ivl = s.rl_l_ivl;
  e->rp = s.rp;
  e->gr = s.gr;
  insert_element(e);
  ++db.element_count;
  mark_modified();
}

}  // namespace

apply_result apply_plan(const std::vector<planned_item>& items, const media_placement& media,
                        const std::vector<std::string>& under, std::uint16_t default_category) {
  apply_result result;
  std::map<std::vector<std::string>, int> categories;
  for (const planned_item& item : items) {
    const std::vector<std::string> path = full_path(under, item.category);
    if (!path.empty()) categories.emplace(path, -1);
  }
  std::vector<std::vector<std::string>> paths;
  for (const auto& [path, index] : categories) paths.push_back(path);
  if (db.category_table.size() + missing_categories(paths) > max_categories) {
    result.failure = apply_failure::no_room;
    return result;
  }
  if (std::optional<std::string> why = media.copy_all()) {
    result.failure = apply_failure::media_not_copied;
    result.detail = std::move(*why);
    return result;
  }
  result.counts.media = media.copies();
  for (auto& [path, index] : categories) index = add_category_names(path).value_or(0);
  known_items known;
  std::vector<queue_entry*> queued;
  for (const planned_item& item : items) {
    const std::vector<std::string> path = full_path(under, item.category);
    const auto category =
        static_cast<std::uint16_t>(path.empty() ? default_category : categories[path]);
    if (!known.take(item, category)) continue;
    if (item.schedule) {
      add_scheduled(item, category);
      ++result.counts.scheduled;
    } else {
      auto* entry = new queue_entry{};
      entry->q = strdup_max(item.question, max_text_bytes);
      entry->a = strdup_max(item.answer, max_text_bytes);
      entry->ctgr = category;
      queued.push_back(entry);
    }
  }
  result.counts.queued = queued.size();
  queue_append_checked(std::move(queued));
  return result;
}

}  // namespace mnemara
