// What a learner types to find items, read against the open database.
//
// Terms are separated by spaces and must all hold (AND); "-" before a term
// negates it. A word, or a "quoted phrase", is looked for in the question
// and in the answer as the panes show them (markup hidden), regardless of
// case and diacritics (search_fold.h). Filters:
//   cat:A/B        in category A/B or below it (the path from a root; case
//                  and diacritics ignored; cat:"A b/C" for spaces)
//   due, due:N     an element due today (or overdue), or within N days
//   new            a queue entry (not learnt yet)
//   ivl, grade, rp with <, <=, =, !=, >=, > (":" is "="): the element's
//                  interval, last grade, repetitions; queue entries have no
//                  schedule, so these never hold for them
// A name followed by ":" that is none of these is refused with a reason;
// quoted, it is searched as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"
#include "platform/bilingual_text.h"

namespace mnemara {

struct query_error {
  bilingual_text reason;
  std::string term;  // as typed
};

// One line: the term, then why it cannot be read.
std::string error_text(const query_error& error, text_language language);

class item_query {
 public:
  // Reads `typed` against the open database: its categories and today. An
  // empty query matches every item.
  explicit item_query(std::string_view typed);
  item_query(item_query&&) noexcept;
  item_query& operator=(item_query&&) noexcept;
  ~item_query();

  bool valid() const { return !error_.reason; }
  // Why the query cannot be read; a query that is not valid matches nothing.
  const query_error& error() const { return error_; }

  // Not const: the folded texts of the item are kept in buffers reused from
  // item to item, so that a search of a million items allocates nothing
  // per item.
  bool matches(const element& e);
  bool matches(const queue_entry& entry);

  struct term;

 private:
  // One text of the current item folded, in a buffer reused from item to
  // item; folded at most once whatever the number of word terms.
  struct folded_text {
    std::vector<char> buffer;
    std::string_view folded;
    bool ready = false;
  };

  template <typename Item>
  bool all_hold(const Item& item);
  bool words_hold(const term& t, const text& q, const text& a);
  static bool text_holds(std::string_view needle, const text& source, folded_text& kept);

  std::vector<term> terms_;
  query_error error_;
  std::uint16_t today_ = 0;
  folded_text question_;
  folded_text answer_;
};

}  // namespace mnemara
