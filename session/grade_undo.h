// The one grade a session can take back: what the item was before it.
#pragma once

#include <cstdint>
#include <string>

#include "core/records.h"

namespace mnemara {

struct grade_undo {
  enum class source { none, scheduled, forced, from_queue, added };
  source from = source::none;
  // Scheduled and forced: the element and its copy from before the grade.
  // Added: the element created.
  element* graded = nullptr;
  element before{};
  // From the queue: the entry that became an element.
  std::string question;
  std::string answer;
  std::uint16_t category = 0;

  bool valid() const { return from != source::none; }
  void clear() { *this = grade_undo{}; }
};

}  // namespace mnemara
