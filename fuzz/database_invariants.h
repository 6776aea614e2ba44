// What every reader must leave behind, whatever bytes it was given: checked
// by the fuzz targets, which abort with the broken invariant's name.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "core/category_tree.h"
#include "core/database.h"

namespace mnemara::fuzzing {

inline void check(bool holds, const char* target, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "%s: %s\n", target, what);
  std::abort();
}

// At least one category, every parent chain ends at a root, every element in
// a category, in review order, within the record limits, and counted.
inline void check_database_invariants(const char* target) {
  const int count = category_count();
  check(count >= 1, target, "no category");
  for (int c = 0; c < count; ++c) {
    int walk = c;
    for (int steps = 0; steps <= count && !is_root_category(walk); ++steps) {
      check(db.category_table[static_cast<std::size_t>(walk)]->parent < count, target, "parent");
      walk = db.category_table[static_cast<std::size_t>(walk)]->parent;
    }
    check(is_root_category(walk), target, "parent chain");
  }
  std::uint32_t elements = 0;
  for (const element* e = db.element_list; e; e = e->next, ++elements) {
    check(e->ctgr < count, target, "ctgr");
    check(!e->next || e->next->tm_t_rpt >= e->tm_t_rpt, target, "list order");
    check(e->q.size() <= max_text_bytes && e->a.size() <= max_text_bytes, target, "text length");
    check(e->rp <= max_repetitions, target, "rp");
    check(e->ivl <= max_interval && e->l_ivl <= max_interval && e->rl_l_ivl <= max_interval, target,
          "interval");
  }
  check(elements == db.element_count, target, "element_count");
}

}  // namespace mnemara::fuzzing
