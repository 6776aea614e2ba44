// The queue of new items waiting to be learnt, and its file queue.txt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/category_tree.h"
#include "core/records.h"

namespace mnemara {

// Reads queue.txt of the data directory into an empty queue; returns the
// number of entries read.
int load_queue();

// Adds the items of a queue file; items outside every category block go to
// default_category. With check_dups, items already queued, taken or learnt
// are dropped. Returns the number of entries added.
int read_queue_file(const std::string& path, std::uint16_t default_category, bool check_dups);

// Rewrites queue.txt of the data directory, replacing it atomically.
void save_queue();

queue_entry* queue_pick(const category_selection* selection, bool random);
element* introduce_from_queue(std::uint16_t grade, queue_entry* entry);
void remember_taken(const queue_entry* entry);
queue_entry* queue_add(std::string_view q, std::string_view a, std::uint16_t category);
// Takes ownership of entry; none (and entry freed) when the same texts are
// queued already.
queue_entry* queue_append(queue_entry* entry);
// Frees entry; returns the entry that followed it, or none.
queue_entry* queue_remove(queue_entry* entry);
bool is_duplicate_item(std::string_view q, std::string_view a, std::uint16_t category);

}  // namespace mnemara
