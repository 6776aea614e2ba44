// Runs simulations side by side. The engine keeps process-wide state, so
// each run gets a process of its own; the results come back through a pipe.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "sim/simulation.h"

namespace mnemara::sim {

using simulation_job = std::function<run_result()>;

// The results in the order of the jobs, at most `workers` at a time; none
// when a run could not be started or ended without its result.
std::optional<std::vector<run_result>> run_in_parallel(const std::vector<simulation_job>& jobs,
                                                       int workers);

}  // namespace mnemara::sim
