// Any bytes as queue.txt: read_queue_file must read them without crashing,
// overrunning or hanging. What it read must also survive the program's own
// round trip: save_queue and a fresh read give the same items in the same
// categories, and a re-read with the duplicate check (against the queue, the
// taken list and the elements) adds exactly what is_duplicate_item lets by.
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "core/category_tree.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "fuzz/memory_file.h"
#include "fuzz/scratch_directory.h"

namespace {

using namespace mnemara;

// The category's names from its root down (joined by line feeds, which no
// name holds), question, answer.
using item = std::tuple<std::string, std::string, std::string>;

void check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "read_queue_file_fuzz: %s\n", what);
  std::abort();
}

void fresh_database() {
  free_queue();
  free_taken_list();
  erase_memory_after_ll();
  free_categories();
  create_root_category();
  db.categories_ordered = true;
}

// Every category's path, each built on its parent's when that comes first.
std::vector<std::string> category_paths() {
  std::vector<std::string> paths(db.category_table.size());
  for (int c = 0; c < category_count(); ++c) {
    const category& cat = *db.category_table[static_cast<std::size_t>(c)];
    if (is_root_category(c)) {
      paths[c] = cat.name;
    } else if (cat.parent < c) {
      paths[c] = paths[cat.parent] + '\n' + cat.name;
    } else {
      std::string path = cat.name;
      int up = c;
      for (int steps = 0; steps < category_count() && !is_root_category(up); ++steps) {
        up = db.category_table[static_cast<std::size_t>(up)]->parent;
        path = db.category_table[static_cast<std::size_t>(up)]->name + '\n' + path;
      }
      paths[c] = std::move(path);
    }
  }
  return paths;
}

std::vector<item> queued_items() {
  const std::vector<std::string> paths = category_paths();
  std::vector<item> items;
  for (const queue_entry* e = db.queue_list; e; e = e->next)
    items.emplace_back(paths[e->ctgr], e->q.str(), e->a.str());
  std::sort(items.begin(), items.end());
  return items;
}

using entry_key = std::tuple<std::uint16_t, std::string, std::string>;

std::vector<entry_key> queue_in_order(const queue_entry* from) {
  std::vector<entry_key> keys;
  for (const queue_entry* e = from; e; e = e->next)
    keys.emplace_back(e->ctgr, e->q.str(), e->a.str());
  return keys;
}

// The first entry is introduced (taken), the second learnt, and every third
// of the others removed.
void take_learn_and_remove() {
  if (queue_entry* taken = db.queue_list) {
    remember_taken(taken);
    queue_remove(taken);
  }
  if (queue_entry* learnt = db.queue_list) {
    auto* e = new element{};
    e->q = learnt->q;
    e->a = learnt->a;
    e->ctgr = learnt->ctgr;
    insert_element(e);
    ++db.element_count;
    queue_remove(learnt);
  }
  int k = 0;
  for (queue_entry* e = db.queue_list; e;) e = ++k % 3 == 0 ? queue_remove(e) : e->next;
}

// What a re-read with the duplicate check must add: the items, in file order,
// for which is_duplicate_item does not hold when their turn comes.
std::vector<entry_key> expected_additions(const std::vector<entry_key>& file_items) {
  std::vector<entry_key> added;
  for (const auto& key : file_items) {
    const auto& [ctgr, q, a] = key;
    if (is_duplicate_item(q, a, ctgr) || std::find(added.begin(), added.end(), key) != added.end())
      continue;
    added.push_back(key);
  }
  return added;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const mnemara::fuzzing::scratch_directory scratch("mnemara-queue-fuzz");
  static mnemara::fuzzing::memory_file input_file("read_queue_file_fuzz-input");
  input_file.fill(data, size);
  const std::string& input = input_file.path();
  set_data_dir(scratch.path().c_str());
  fresh_database();

  const int read = read_queue_file(input, 0, false);
  check(read >= 0 && static_cast<std::uint32_t>(read) == queue_count(), "count");
  const std::vector<item> items = queued_items();
  const std::vector<entry_key> file_items = queue_in_order(db.queue_list);
  const int categories = category_count();

  check(save_queue() == 0, "save");
  check(load_queue() == read, "saved count");
  check(queued_items() == items, "saved items");
  check(category_count() == categories, "saved categories");

  take_learn_and_remove();
  const std::vector<entry_key> expected = expected_additions(file_items);
  queue_entry** tail = &db.queue_list;
  while (*tail) tail = &(*tail)->next;
  const queue_entry* const* first_added = tail;
  check(read_queue_file(input, 0, true) == static_cast<int>(expected.size()), "re-read count");
  check(queue_in_order(*first_added) == expected, "re-read items");
  check(read_queue_file(data_path("queue.txt"), 0, true) == 0, "re-read of the saved file");

  fresh_database();
  // libFuzzer ends without running destructors: leave only an empty directory.
  std::remove(data_path("queue.txt").c_str());
  return 0;
}
