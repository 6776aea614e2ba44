// The one process-wide learning database and its shared accessors. Every
// operation runs on the user-interface thread; nothing here is reentrant.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/records.h"

namespace mnemara {

constexpr int recent_ring_size = 12;
constexpr std::size_t category_table_step = 64;

// Where one day's elements end in element_list, and how many there are.
struct day_group {
  element* last = nullptr;
  std::uint32_t count = 0;
};

struct database_state {
  bool is_open = false;  // also gates error_log
  std::uint32_t time_of_start = 0;

  // Sorted by tm_t_rpt ascending; owns its elements.
  element* element_list = nullptr;
  std::uint32_t element_count = 0;
  // The element the last sorted insertion linked after; always an element
  // currently in the list, or none.
  element* insert_cursor = nullptr;
  // Every linked element's day group by list_day, so that an element is
  // linked in or out without walking the list from its head. Kept by the
  // operations of element_list.h, the only ones that change the links.
  std::map<std::uint16_t, day_group> day_index;

  // Categories by index; grown by category_table_step slots at a time.
  std::vector<std::unique_ptr<category>> category_table;
  std::uint16_t last_cat_id = 0;
  bool categories_ordered = false;  // every parent index <= own index

  queue_entry* queue_list = nullptr;
  std::uint32_t queue_count = 0;
  queue_entry* taken_list = nullptr;  // copies of entries introduced this run

  std::array<element*, recent_ring_size> recent_ring{};
  int recent_cursor = 0;

  std::uint32_t last_modified = 0;
  // Every change to what the files hold adds one; saving as you go compares
  // it with the count at the last save.
  std::uint64_t changes = 0;
};

extern database_state db;

std::uint32_t element_count();
std::uint32_t queue_count();
std::uint32_t total_items();
std::uint16_t category_count();

// The head of the list for none, else e's successor.
element* first_or_next_element(const element* e);

// A change the sync counts as one (it sets last_modified) and a save must
// write.
void mark_modified();
// A change a save must write that the sync does not count (a sync's own
// download, reviews moved by the load limit).
inline void note_change() { ++db.changes; }

// Frees every element; categories, queue and time_of_start stay.
void erase_memory_after_ll();

// Frees every queue entry.
void free_queue();

}  // namespace mnemara
