// PNG charts of runs: reviews per day and retention over time, one line per
// scheduler, for each learner model and soft limit.
#pragma once

#include <string>
#include <vector>

#include "sim/simulation.h"

namespace mnemara::sim {

// Writes reviews-<learner>[-limit<N>].png and retention-<learner>[...].png
// into dir (created when missing). Needs a QGuiApplication. Returns the
// files written; an error text when a file could not be written.
struct chart_files {
  std::vector<std::string> written;
  std::string error;
};
chart_files write_charts(const std::string& dir, const std::vector<run_result>& runs);

}  // namespace mnemara::sim
