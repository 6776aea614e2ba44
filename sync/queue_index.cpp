#include "sync/queue_index.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace mnemara {

namespace {

struct indexed_entry {
  queue_key key;
  queue_entry* entry = nullptr;  // none once removed by the sync
};

std::vector<indexed_entry> queue_index;

bool key_before(const indexed_entry& x, const queue_key& key) { return x.key < key; }
bool key_after(const queue_key& key, const indexed_entry& x) { return key < x.key; }

// The first slot with `key` whose entry is still indexed, or the end. Only
// take_queue_entry empties slots, always the first live one of its key, so
// the emptied slots of a key come first and a binary search finds the rest.
std::vector<indexed_entry>::iterator first_live(const queue_key& key) {
  auto first = std::lower_bound(queue_index.begin(), queue_index.end(), key, key_before);
  auto last = std::upper_bound(first, queue_index.end(), key, key_after);
  auto live = std::partition_point(first, last, [](const indexed_entry& x) { return !x.entry; });
  return live != last ? live : queue_index.end();
}

}  // namespace

void queue_index_begin(std::uint32_t count) {
  queue_index.clear();
  queue_index.reserve(count);
}

void queue_index_add(const queue_key& key, queue_entry* entry) {
  queue_index.push_back({key, entry});
}

void sort_queue_index() {
  std::stable_sort(queue_index.begin(), queue_index.end(),
                   [](const indexed_entry& x, const indexed_entry& y) { return x.key < y.key; });
}

queue_entry* find_queue_entry(const queue_key& key) {
  auto live = first_live(key);
  return live != queue_index.end() ? live->entry : nullptr;
}

queue_entry* take_queue_entry(const queue_key& key) {
  auto live = first_live(key);
  if (live == queue_index.end()) return nullptr;
  return std::exchange(live->entry, nullptr);
}

void free_queue_index() {
  queue_index.clear();
  queue_index.shrink_to_fit();
}

}  // namespace mnemara
