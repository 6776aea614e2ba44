#include "import/import_plan.h"

#include <map>

#include "calendar/calendar.h"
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
  return path;
}

void add_scheduled(const planned_item& item, std::uint16_t category) {
  const imported_schedule& s = *item.schedule;
  auto* e = new element{};
  e->q = strdup_max(item.question, new_text_limit);
  e->a = strdup_max(item.answer, new_text_limit);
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
  for (const planned_item& item : items) {
    const std::vector<std::string> path = full_path(under, item.category);
    const auto category =
        static_cast<std::uint16_t>(path.empty() ? default_category : categories[path]);
    if (is_duplicate_item(item.question, item.answer, category)) continue;
    if (item.schedule) {
      add_scheduled(item, category);
      ++result.counts.scheduled;
    } else if (queue_add(item.question, item.answer, category)) {
      ++result.counts.queued;
    }
  }
  return result;
}

}  // namespace mnemara
