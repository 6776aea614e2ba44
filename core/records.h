// The records of the learning database: elements, categories, queue entries.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "core/file_format.h"
#include "core/text.h"

namespace mnemara {

struct element_block;

// Size of a category name with its terminator: names hold at most 127 bytes.
constexpr std::size_t MAX_CTGR_LEN = 128;
constexpr std::size_t max_category_name = MAX_CTGR_LEN - 1;

// Limits of the schedule fields; readers clamp values from files to them.
constexpr std::uint16_t max_repetitions = 127;
constexpr std::uint16_t max_interval = 2047;

// Grades run from 0 (nothing recalled) to highest_grade.
constexpr std::uint16_t highest_grade = 5;
constexpr std::size_t grade_count = highest_grade + 1;

// Longest question or answer, in bytes: readers cut longer texts (and
// queue.txt lines) to it. New elements and queue entries are cut through
// strdup_max, which counts a terminator in it, so they keep one byte less.
constexpr std::size_t max_text_bytes = 8191;

// One question/answer item with its review schedule. Value-initialised
// (element{}) it is zero-filled. Owned by the element list.
struct element {
  element* next = nullptr;
  text q;
  text a;
  std::uint32_t id = 0;         // creation time value; not unique
  std::uint16_t tm_t_rpt = 0;   // day of the next review: the list's sort key
  std::uint16_t stm_t_rpt = 0;  // day of the current scheduled review
  std::uint16_t ctgr = 0;       // category index
  std::uint16_t l_ivl = 0;      // previous interval (days)
  std::uint16_t rl_l_ivl = 0;   // days that really passed in the previous interval
  std::uint16_t ivl = 0;        // current interval; tm_t_rpt - ivl = day of last review
  std::uint16_t rp = 0;         // scheduled-and-executed reviews
  std::uint16_t gr = 0;         // last grade 0-5
  std::uint32_t sstick = 0;     // link value, 0 = none
  std::uint32_t hstick = 0;     // second link value
  // The day the element is filed under in the list's day index: its
  // tm_t_rpt when it was linked (it may change before a reposition).
  std::uint16_t list_day = 0;

  // The shared block the element was carved from (loaded from a file), or
  // none when it was allocated alone; delete handles both.
  element_block* block = nullptr;
  static void operator delete(element* e, std::destroying_delete_t);
};

// One node of the category forest. A root names itself as parent.
struct category {
  std::string name;  // at most 127 bytes; no double quote, no line feed
  std::uint32_t qbgclr = 0;
  std::uint32_t abgclr = 0;
  std::uint32_t qfntclr = 0;
  std::uint32_t afntclr = 0;
  std::uint16_t cat_id = 0;  // run-time identifier, never stored
  std::uint16_t parent = 0;  // index in the category table
  text qimg;                 // absent when not set
  text aimg;
  text qfont;
  text afont;
};

// One new item waiting in the queue. Owned by the queue list.
struct queue_entry {
  queue_entry* next = nullptr;
  text q;
  text a;
  std::uint16_t ctgr = 0;
};

}  // namespace mnemara
