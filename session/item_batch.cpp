#include "session/item_batch.h"

#include <utility>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "core/strings.h"

namespace mnemara {
namespace {

std::string key(std::string_view q, std::string_view a, std::uint16_t category) {
  return std::to_string(category) + ':' + std::to_string(q.size()) + ':' + std::string(q) +
         std::string(a);
}

element* scheduled_element(std::string_view q, std::string_view a, std::uint16_t category,
                           const item_schedule& s, std::uint32_t created) {
  auto* e = new element{};
  e->q = strdup_max(q, max_text_bytes);
  e->a = strdup_max(a, max_text_bytes);
  e->id = created ? created : static_cast<std::uint32_t>(time_now());
  e->ctgr = category;
  e->tm_t_rpt = e->stm_t_rpt = s.tm_t_rpt;
  e->ivl = s.ivl;
  e->l_ivl = s.l_ivl;
  e->rl_l_ivl = s.rl_l_ivl;
  e->rp = s.rp;
  e->gr = s.gr;
  return e;
}

}  // namespace

std::uint32_t database_start() { return db.time_of_start; }

std::uint16_t existing_category(std::uint16_t category) {
  return category < category_count() ? category : 0;
}

// Counted, so that two equal items stay two and adding them again adds none.
item_batch::item_batch() {
  for (const queue_entry* e = db.queue_list; e; e = e->next) {
    ++there_[key(e->q.view(), e->a.view(), e->ctgr)];
    ++queued_there_[key(e->q.view(), e->a.view(), 0)];
  }
  for (const queue_entry* e = db.taken_list; e; e = e->next)
    ++there_[key(e->q.view(), e->a.view(), e->ctgr)];
  for (const element* e = db.element_list; e; e = e->next)
    ++there_[key(e->q.view(), e->a.view(), e->ctgr)];
}

item_batch::~item_batch() { queue_append_checked(std::move(queued_)); }

bool item_batch::beyond_those_there(const std::string& key, const counts& there, counts& taken) {
  const auto found = there.find(key);
  return ++taken[key] > (found == there.end() ? 0 : found->second);
}

bool item_batch::add(std::string_view question, std::string_view answer, std::uint16_t category,
                     const std::optional<item_schedule>& schedule, std::uint32_t created) {
  if (!beyond_those_there(key(question, answer, category), there_, taken_)) return false;
  if (schedule) {
    add_element(scheduled_element(question, answer, category, *schedule, created));
    ++scheduled_;
    return true;
  }
  if (!beyond_those_there(key(question, answer, 0), queued_there_, queued_taken_)) return false;
  auto* entry = new queue_entry{};
  entry->q = strdup_max(question, max_text_bytes);
  entry->a = strdup_max(answer, max_text_bytes);
  entry->ctgr = category;
  queued_.push_back(entry);
  return true;
}

}  // namespace mnemara
