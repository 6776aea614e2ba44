// Writing queue.txt; the layout is described in queue_reader.cpp. Every entry
// is written inside the block of its category, the blocks nesting like the
// category tree, so that reading the file back finds each category by name.
#include <cstdio>
#include <vector>

#include "core/byte_io.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/files.h"
#include "core/queue.h"

namespace mnemara {
namespace {

// Its lines never start with a tag, so readers skip it.
constexpr std::string_view queue_header =
    "queue.txt\nHere are items (if any) that are waiting for introduction into learning "
    "process.\nLines that don't begin with <q>, <a> or <category\nare ignored (unless a tag is "
    "already opened).\nMnemara DELETES element taken from this file (so it goes to the learning "
    "process only once).\nFormat:\n\t<q>Question?</q>\n\t<a>An "
    "answer!</a>\n\n\t<q>questions\n\tand "
    "answers</q>\n\t<a>can\n\tbe\n\tmulti-line</a>\n\n\t<category name=\"blah\">\n\titem(s) "
    "here\n\t</category>\n\nItems without category go into default category (i.e. the first "
    "category that is listed in any dialog with categories).\nThis file should be saved using "
    "UTF-8 encoding.\n\n";

const category& at(int index) { return *db.category_table[static_cast<std::size_t>(index)]; }

void move_entries_of_missing_categories() {
  const int count = category_count();
  for (queue_entry* e = db.queue_list; e; e = e->next) {
    if (e->ctgr < count) continue;
    error_log(
        "Element in queue has invalid category, moving it to first main category "
        "(elq->ctgr=%d, Categories=%d)\n",
        e->ctgr, count);
    e->ctgr = 0;
  }
}

// The queue grouped by category and the category forest, for writing blocks.
class queue_layout {
 public:
  queue_layout() : first_(category_count() + 1u), children_(category_count()) {
    const int count = category_count();
    for (const queue_entry* e = db.queue_list; e; e = e->next) {
      if (e->ctgr < count) ++first_[e->ctgr + 1u];
    }
    for (std::size_t c = 1; c < first_.size(); ++c) first_[c] += first_[c - 1];
    entries_.resize(first_.back());
    std::vector<std::uint32_t> fill(first_.begin(), first_.end() - 1);
    for (const queue_entry* e = db.queue_list; e; e = e->next) {
      if (e->ctgr < count) entries_[fill[e->ctgr]++] = e;
    }
    for (int c = 0; c < count; ++c) {
      const int parent = at(c).parent;
      if (parent == c || parent >= count) {
        roots_.push_back(c);  // a parent out of range makes a root, not a lost block
      } else {
        children_[static_cast<std::size_t>(parent)].push_back(c);
      }
    }
    count_subtrees();
  }

  const std::vector<int>& roots() const { return roots_; }
  const std::vector<int>& children(int c) const { return children_[index(c)]; }
  bool holds_entries(int c) const { return subtree_[index(c)] > 0; }

  template <typename Visit>
  void for_each_own_entry(int c, Visit visit) const {
    for (std::uint32_t k = first_[index(c)]; k < first_[index(c) + 1]; ++k) visit(*entries_[k]);
  }

 private:
  static std::size_t index(int c) { return static_cast<std::size_t>(c); }

  // Parents are visited before their children, so summing in reverse
  // order gives each category the entries of its whole subtree.
  void count_subtrees() {
    subtree_.resize(children_.size());
    std::vector<int> order;
    std::vector<int> pending(roots_.rbegin(), roots_.rend());
    while (!pending.empty()) {
      const int c = pending.back();
      pending.pop_back();
      order.push_back(c);
      subtree_[index(c)] = first_[index(c) + 1] - first_[index(c)];
      pending.insert(pending.end(), children(c).begin(), children(c).end());
    }
    for (auto c = order.rbegin(); c != order.rend(); ++c) {
      const int parent = at(*c).parent;
      if (parent != *c && parent < category_count()) subtree_[index(parent)] += subtree_[index(*c)];
    }
  }

  std::vector<std::uint32_t> first_;  // entries of c: entries_[first_[c] .. first_[c + 1])
  std::vector<const queue_entry*> entries_;
  std::vector<std::vector<int>> children_;  // in index order
  std::vector<int> roots_;                  // in index order
  std::vector<std::uint32_t> subtree_;
};

void put(byte_writer& out, std::string_view bytes) { out.bytes(bytes.data(), bytes.size()); }

void put_entry(byte_writer& out, const queue_entry& e) {
  put(out, "<q>");
  put(out, e.q.view());
  put(out, "</q>\n<a>");
  put(out, e.a.view());
  put(out, "</a>\n\n");
}

void put_block_start(byte_writer& out, int c) {
  put(out, "<category name=\"");
  put(out, at(c).name);
  put(out, "\">\n\n");
}

// Writes the block of root and the blocks inside it; children come before the
// category's own entries. Iterative: a category chain may be deep.
void put_tree(byte_writer& out, const queue_layout& layout, int root) {
  struct open_block {
    int c;
    std::size_t next_child;
  };
  std::vector<open_block> open{{root, 0}};
  put_block_start(out, root);
  while (!open.empty()) {
    const int c = open.back().c;
    const std::vector<int>& children = layout.children(c);
    std::size_t& next = open.back().next_child;
    while (next < children.size() && !layout.holds_entries(children[next])) ++next;
    if (next < children.size()) {
      const int child = children[next++];
      put_block_start(out, child);
      open.push_back({child, 0});
      continue;
    }
    layout.for_each_own_entry(c, [&out](const queue_entry& e) { put_entry(out, e); });
    put(out, "</category>\n\n");
    open.pop_back();
  }
}

void put_queue(byte_writer& out) {
  put(out, queue_header);
  if (category_count() == 0) {
    // No block to put them in: outside every block they come back in the
    // reader's default category.
    for (const queue_entry* e = db.queue_list; e; e = e->next) put_entry(out, *e);
    return;
  }
  const queue_layout layout;
  for (int root : layout.roots()) {
    if (layout.holds_entries(root)) put_tree(out, layout, root);
  }
}

std::string file_bytes(const std::string& path) {
  std::string bytes;
  std::FILE* file = fopen_utf8(path, "rb");
  if (!file) return bytes;
  char buffer[1 << 14];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
    bytes.append(buffer, n);
  std::fclose(file);
  return bytes;
}

}  // namespace

int save_queue() {
  const std::string temporary = data_path("queue.tmp");
  const std::string final_path = data_path("queue.txt");
  std::FILE* file = fopen_utf8(temporary, "wtc");
  if (!file) {
    error_log("ERROR: can't open queue.txt file for writing.\n");
    return 1;
  }
  move_entries_of_missing_categories();
  byte_writer out(file);
  put_queue(out);
  // Saved as you go, the queue mostly stands as it was: an unchanged
  // queue.txt is not written again, nor is an editor that has it open
  // told that it changed.
  const bool drained = out.drain();
  if (drained && file_bytes(temporary) == file_bytes(final_path)) {
    close_file(file, temporary);
    delete_file(temporary);
    return 0;
  }
  const bool written = drained && commit_file(file);
  if (!written) error_log("ERROR: save_queue(): cannot write \"%s\"\n", temporary.c_str());
  if (!close_file(file, temporary) || !written) {
    delete_file(temporary);
    return 1;
  }
  // Renamed over the old file, never after deleting it: a complete queue.txt
  // stands at every moment.
  if (rename_file(temporary, final_path) != 0) {
    error_log("save_queue(): ERROR: cannot rename \"%s\" to \"%s\"\n", temporary.c_str(),
              final_path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace mnemara
