// The queue of new items waiting to be learnt, and its file queue.txt.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/category_tree.h"
#include "core/records.h"

namespace mnemara {

// Reads queue.txt of the data directory, without the duplicate check, after
// emptying the queue; returns the number of entries read.
int load_queue();

// Appends the items of a queue file to the queue in file order; items outside
// every category block go to default_category. With check_dups, an item whose
// category and texts equal those of a queued entry, a taken one, an element
// or an earlier item of the file is dropped. A file that cannot be opened
// adds nothing. Returns the number of entries added. The layout is described
// in queue_reader.cpp.
int read_queue_file(const std::string& path, std::uint16_t default_category, bool check_dups);

// Rewrites queue.txt of the data directory through queue.tmp, committed and
// renamed over it: a complete queue.txt stands at every moment, and a failure
// at any step leaves the old one (and is logged). A queue.txt that holds the
// same bytes already is left as it is. Entries of a category that does not
// exist move to category 0 first. 0 saved, 1 not saved.
int save_queue();

// The first queue entry in the selection (null: every category), or with
// `random` one chosen by random_below; none when no entry is in it.
queue_entry* queue_pick(const category_selection* selection, bool random);

// Learns the entry as a new element graded `grade` (with its first
// interval, or one a preview worked out) and removes it from the queue;
// returns the element.
element* introduce_from_queue(std::uint16_t grade, queue_entry* entry);
element* introduce_from_queue(std::uint16_t grade, queue_entry* entry, std::uint16_t interval);

// Keeps a copy of the entry's texts and category in the taken list, so that a
// re-read of queue.txt (which still holds the item until it is rewritten)
// does not queue it again.
void remember_taken(const queue_entry* entry);

// Frees the taken list; for the end of the process and a database reset.
void free_taken_list();

// Queues a new entry, texts cut to 8,190 bytes; none when the same texts are
// queued already, in any category. Marks the database modified either way.
queue_entry* queue_add(std::string_view q, std::string_view a, std::uint16_t category);

// Takes ownership of entry and links it at the end of the queue; none (and
// entry freed) when the same texts are queued already, in any category.
queue_entry* queue_append(queue_entry* entry);

// Links entries whose texts the caller made sure are not queued (as
// queue_append checks) at the end, in their order and in one walk of the
// queue; takes ownership. For a large import, which would otherwise walk
// the queue once for each entry.
void queue_append_checked(std::vector<queue_entry*> entries);

// Unlinks and frees entry; returns the entry that followed it. An entry that
// is not in the queue changes nothing and gives none.
queue_entry* queue_remove(queue_entry* entry);

// queue_remove for many entries in one walk of the queue (a selection of a
// large queue); entries that are not queued are left alone. Returns how
// many were freed.
std::size_t queue_remove_all(const std::vector<queue_entry*>& entries);

// Whether a queued entry, a taken one or an element has this category and
// exactly these texts.
bool is_duplicate_item(std::string_view q, std::string_view a, std::uint16_t category);

}  // namespace mnemara
