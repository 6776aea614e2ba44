// The network's answer for one item without a learning session (`mnemara
// interval`): the engine started on a data directory's weights alone.
#pragma once

#include <cstdint>
#include <string>

#include "core/records.h"  // for the callers: the grade range

namespace mnemara {

struct predicted_interval {
  std::uint16_t network = 0;    // the network's interval in days
  std::uint16_t corrected = 0;  // corrected against the neighbouring grades
};

// Starts the network on data_dir's weights.bin (the built-in weights when
// it has none); what that logs goes to the log mirror only.
void start_network_of(const std::string& data_dir);

// After start_network_of: for an item scheduled `interval` days ahead and
// graded `grade` (0-5) after `elapsed` days and `repetitions` reviews.
predicted_interval predict_interval(std::uint16_t interval, std::uint16_t elapsed,
                                    std::uint16_t repetitions, std::uint16_t grade);

}  // namespace mnemara
