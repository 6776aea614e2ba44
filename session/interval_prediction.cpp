/*
 * Runs the interval network outside a session. start_network_of points the core at a data
 * directory and loads its weights; after that, predict_interval returns the network's raw interval
 * and the one adjust_interval derives from it.
 */
#include "session/interval_prediction.h"

#include "core/data_dir.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "predict/prediction.h"

namespace mnemara {

void start_network_of(const std::string& data_dir) {
  set_data_dir(data_dir.c_str());
  generate_ann();
  load_weights();
}

predicted_interval predict_interval(std::uint16_t interval, std::uint16_t elapsed,
                                    std::uint16_t repetitions, std::uint16_t grade) {
  const std::uint16_t x = ann_interval(interval, elapsed, repetitions, grade);
  return {x, adjust_interval(interval, elapsed, repetitions, grade, x)};
}

}  // namespace mnemara
