// What each grade will schedule for the item on screen, worked out once when
// the grades are offered: the network trains while the user reads, and the
// grade must then schedule what its button showed.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/records.h"
#include "core/scheduling.h"

namespace mnemara {

class grade_preview {
 public:
  // e's intervals, kept while e's schedule and the day stay as they were.
  const grade_intervals& of_element(const element& e);
  // A new item's (a queue entry, or a typed item for null), kept for the day.
  const grade_intervals& of_new_item(const void* item);

  // The interval shown for grade g, when it still holds.
  std::optional<std::uint16_t> planned(const element& e, std::uint16_t g) const;
  std::optional<std::uint16_t> planned_new(const void* item, std::uint16_t g) const;

  void clear() { kept_.reset(); }

 private:
  struct kept {
    const void* item = nullptr;
    bool is_element = false;
    std::array<std::uint16_t, 7> schedule{};
    std::uint16_t day = 0;
    grade_intervals intervals{};
  };

  bool holds(const void* item, bool is_element, const element* e) const;

  std::optional<kept> kept_;
};

}  // namespace mnemara
