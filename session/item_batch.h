// Many new items added at once, as an import adds them: the items there
// already are counted once, not walked for each item, and the queued ones
// are linked in one walk of the queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// For the callers: the schedule's limits max_interval and max_repetitions.
#include "core/records.h"
#include "core/scheduling.h"

namespace mnemara {

struct queue_entry;
struct element;

// Longest question or answer of a new item, in bytes.
constexpr std::size_t longest_item_text = max_text_bytes - 1;

// A schedule carried over with an item; days are the open database's.
struct item_schedule {
  std::uint16_t tm_t_rpt = 0;
  std::uint16_t ivl = 0;
  std::uint16_t l_ivl = 0;
  std::uint16_t rl_l_ivl = 0;
  std::uint16_t rp = 0;
  std::uint16_t gr = 0;
  bool operator==(const item_schedule&) const = default;
};

// Where an item an import placed stands, as far as that survives saving,
// reviews and a restart: its element's id (0 while it is queued; ids of
// elements an import adds are kept unique) and a hash of the texts it was
// given.
struct item_identity {
  std::uint32_t element = 0;
  std::uint64_t texts = 0;
  bool operator==(const item_identity&) const = default;
};

std::uint64_t texts_hash(std::string_view question, std::string_view answer);

enum class placement { added, updated, there };

struct placed_item {
  placement result = placement::added;
  item_identity identity;
};

// The open database's start, the time value its day 0 begins at.
std::uint32_t database_start();

// A category chosen before the table changed (a sync, a deletion) may be
// gone: new items then go to the first category.
std::uint16_t existing_category(std::uint16_t category);

class item_batch {
 public:
  item_batch();
  // Links the queued items.
  ~item_batch();
  item_batch(const item_batch&) = delete;
  item_batch& operator=(const item_batch&) = delete;

  // Adds the item as an element with its schedule, or queued without one,
  // unless it is there already (the same texts in the same category, as an
  // element or queued, as many times as the batch has been given it; the
  // queue takes the same texts once, in any category). `created` is the
  // element's creation time, 0 for now. False when not added.
  bool add(std::string_view question, std::string_view answer, std::uint16_t category,
           const std::optional<item_schedule>& schedule, std::uint32_t created);

  // For an item an earlier import may have placed, as `earlier` says: the
  // element with its id, else an element or queued item with the texts it
  // was given, takes the new texts and keeps its schedule and category.
  // Without `earlier`, or when that is gone, an item with the same texts
  // in the same category (or queued, for one to be queued) stands for it,
  // each at most once. Else the item is added, as an element with an id no
  // other has. Not to be mixed with add() in one batch.
  placed_item place(std::string_view question, std::string_view answer, std::uint16_t category,
                    const std::optional<item_identity>& earlier,
                    const std::optional<item_schedule>& schedule, std::uint32_t created);

  std::size_t scheduled() const { return scheduled_; }
  std::size_t queued() const { return queued_.size(); }

 private:
  // An element or a queued entry of the database as it was.
  struct held_item {
    element* e = nullptr;
    queue_entry* entry = nullptr;
  };
  void index_held_items();
  std::optional<held_item> claim(const std::optional<item_identity>& earlier, std::uint64_t texts,
                                 std::uint16_t category, bool queued);
  std::optional<held_item> claim_by_texts(std::uint64_t texts,
                                          const std::function<bool(const held_item&)>& fits);
  std::uint32_t unused_id(std::uint32_t created);

  using counts = std::unordered_map<std::string, std::size_t>;
  static bool beyond_those_there(const std::string& key, const counts& there, counts& taken);

  counts there_;
  counts queued_there_;
  counts taken_;
  counts queued_taken_;
  std::size_t scheduled_ = 0;
  std::vector<queue_entry*> queued_;
  // For place(): built at its first call.
  bool indexed_ = false;
  std::unordered_map<std::uint32_t, std::vector<element*>> by_id_;
  std::unordered_map<std::uint64_t, std::vector<held_item>> by_texts_;
  std::unordered_set<const void*> claimed_;
  std::unordered_map<std::uint32_t, std::uint32_t> next_id_;  // by the id wanted
};

}  // namespace mnemara
