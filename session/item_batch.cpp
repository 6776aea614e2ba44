/*
 * Adds imported items to the open database without repeating what it already holds. add counts
 * existing items by category and texts, and lets a batch add each equal item only as often as the
 * database lacks it. place instead matches each item to one held element or queue entry by earlier
 * id and texts hash: it updates that item's texts when the source changed them, and creates the
 * item otherwise. Elements are added at once; queue entries wait in queued_ until the destructor
 * appends them together.
 */
#include "session/item_batch.h"

#include <utility>

#include "calendar/calendar.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "core/strings.h"
#include "core/text.h"

namespace mnemara {
namespace {

// Category and question length go first so that the parts cannot run together: category 3 with
// "ab"+"c" gives "3:2:abc".
std::string key(std::string_view q, std::string_view a, std::uint16_t category) {
  return std::to_string(category) + ':' + std::to_string(q.size()) + ':' + std::string(q) +
         std::string(a);
}

element* scheduled_element(std::string_view q, std::string_view a, std::uint16_t category,
                           const item_schedule& s, std::uint32_t created) {
  auto* e = new element{};
  e->q = strdup_max(q, max_text_bytes);
  e->a = strdup_max(a, max_text_bytes);
  // A created time of 0 means none was given; the current time becomes the id then.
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

void set_texts(text& to, std::string_view from) { to = strdup_max(from, max_text_bytes); }

}  // namespace

std::uint64_t texts_hash(std::string_view question, std::string_view answer) {
  // FNV-1a over both texts and a separator no text holds.
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  const auto mix = [&hash](std::string_view bytes) {
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  };
  mix(question);
  // A single NUL byte goes between the texts, so "ab"+"c" and "a"+"bc" hash differently.
  mix(std::string_view("\0", 1));
  mix(answer);
  return hash;
}

std::uint32_t database_start() { return db.time_of_start; }

std::uint16_t existing_category(std::uint16_t category) {
  return category < category_count() ? category : 0;
}

// Counted, so that two equal items stay two and adding them again adds none.
item_batch::item_batch() {
  for (const queue_entry* e = db.queue_list; e; e = e->next) {
    ++there_[key(e->q.view(), e->a.view(), e->ctgr)];
    // Queue entries are also counted under category 0, so the queue check ignores category: equal
    // texts queued in another category still count.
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
  // taken counts this key's additions in the batch; the result is true once they outnumber the
  // copies there. With one copy there, the first equal item returns false and the second true.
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
  // An unscheduled item must also pass the queue check, which ignores category, so texts already
  // queued under any category are not queued again beyond their count.
  if (!beyond_those_there(key(question, answer, 0), queued_there_, queued_taken_)) return false;
  auto* entry = new queue_entry{};
  entry->q = strdup_max(question, max_text_bytes);
  entry->a = strdup_max(answer, max_text_bytes);
  entry->ctgr = category;
  queued_.push_back(entry);
  return true;
}

}  // namespace mnemara

namespace mnemara {

void item_batch::index_held_items() {
  // Built once, on the first place call. Elements and queue entries added after that are not in
  // by_texts_, while the ids that unused_id hands out are reserved in by_id_.
  indexed_ = true;
  for (element* e = db.element_list; e; e = e->next) {
    by_id_[e->id].push_back(e);
    by_texts_[texts_hash(e->q.view(), e->a.view())].push_back({e, nullptr});
  }
  for (queue_entry* entry = db.queue_list; entry; entry = entry->next)
    by_texts_[texts_hash(entry->q.view(), entry->a.view())].push_back({nullptr, entry});
}

std::optional<item_batch::held_item> item_batch::claim_by_texts(
    std::uint64_t texts, const std::function<bool(const held_item&)>& fits) {
  const auto found = by_texts_.find(texts);
  if (found == by_texts_.end()) return std::nullopt;
  for (const held_item& item : found->second) {
    const void* key = item.e ? static_cast<const void*>(item.e) : item.entry;
    // The first item that fits and is not yet claimed is taken. claimed_ keeps one held item from
    // matching two placed items.
    if (fits(item) && claimed_.insert(key).second) return item;
  }
  return std::nullopt;
}

std::optional<item_batch::held_item> item_batch::claim(const std::optional<item_identity>& earlier,
                                                       std::uint64_t texts, std::uint16_t category,
                                                       bool queued) {
  if (earlier && earlier->element != 0) {
    // Of several elements with its id, the one that kept its texts.
    const auto found = by_id_.find(earlier->element);
    if (found != by_id_.end()) {
      element* chosen = nullptr;
      // Starts with the first unclaimed element of that id and moves to any later one whose texts
      // hash matches: of A (texts changed) and B (texts kept), B is claimed.
      for (element* e : found->second)
        if (!claimed_.contains(e) &&
            (!chosen || texts_hash(e->q.view(), e->a.view()) == earlier->texts))
          chosen = e;
      if (chosen) {
        claimed_.insert(chosen);
        return held_item{chosen, nullptr};
      }
    }
  }
  // Queued when it was placed, or learnt since under a new id.
  if (earlier)
    if (auto item = claim_by_texts(earlier->texts, [](const held_item&) { return true; }))
      return item;
  return claim_by_texts(texts, [&](const held_item& item) {
    // The last try is by the new texts. An element must be in the same category; a queue entry
    // fits any category when the item is unscheduled, and its own category otherwise.
    return item.e ? item.e->ctgr == category : queued || item.entry->ctgr == category;
  });
}

std::uint32_t item_batch::unused_id(std::uint32_t created) {
  const std::uint32_t wanted = created ? created : static_cast<std::uint32_t>(time_now());
  // Cards made in one second are many: each search goes on where the last
  // one from that second stopped.
  std::uint32_t& next = next_id_.try_emplace(wanted, wanted).first->second;
  while (next == 0 || by_id_.contains(next)) ++next;
  // Zero is skipped. This reserves the id, so a later call, from this second or another, does not
  // take it.
  by_id_[next];
  return next++;
}

placed_item item_batch::place(std::string_view question, std::string_view answer,
                              std::uint16_t category, const std::optional<item_identity>& earlier,
                              const std::optional<item_schedule>& schedule, std::uint32_t created) {
  if (!indexed_) index_held_items();
  // Cut before hashing, so the hash and the comparison below use the cut texts.
  question = question.substr(0, longest_item_text);
  answer = answer.substr(0, longest_item_text);
  const std::uint64_t texts = texts_hash(question, answer);
  if (const std::optional<held_item> held = claim(earlier, texts, category, !schedule)) {
    // A matched item keeps its place: an element reports its id, a queue entry id 0.
    placed_item placed{placement::there, {held->e ? held->e->id : 0, texts}};
    text& q = held->e ? held->e->q : held->entry->q;
    text& a = held->e ? held->e->a : held->entry->a;
    // Changed only where the package changed, so that an edit made here
    // to a note not edited there stays.
    if (earlier && earlier->texts != texts && (q.view() != question || a.view() != answer)) {
      // queue.txt still holds the old texts until it is written.
      if (held->entry) remember_taken(held->entry);
      set_texts(q, question);
      set_texts(a, answer);
      mark_modified();
      placed.result = placement::updated;
    }
    return placed;
  }
  if (schedule) {
    element* e = scheduled_element(question, answer, category, *schedule, unused_id(created));
    add_element(e);
    ++scheduled_;
    return {placement::added, {e->id, texts}};
  }
  auto* entry = new queue_entry{};
  set_texts(entry->q, question);
  set_texts(entry->a, answer);
  entry->ctgr = category;
  queued_.push_back(entry);
  return {placement::added, {0, texts}};
}

}  // namespace mnemara
