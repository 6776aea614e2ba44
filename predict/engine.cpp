// Starting and stopping the prediction engine.
#include "calendar/calendar.h"
#include "core/error_log.h"
#include "core/random.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "predict/prediction.h"

namespace mnemara {
namespace {
bool initialised = false;
}

bool ann_initialised() { return initialised; }

// A repeated call only warns, yet still reloads the user cases and weights; the seed and TestError
// are set only on the first call.
void lu_nn_init() {
  if (!initialised) {
    seed_random_below(static_cast<unsigned>(time_now()));
    generate_ann();
    initialised = true;
    TestError = 0.0f;
  } else {
    error_log("WARNING: calling lu_nn_init() on initialized NN.\n");
  }
  add_data_from_file();
  load_weights();
}

// Weights are saved before the store is freed, and case_count() stays zero until lu_nn_init runs
// again.
void shutdown_ann(int save) {
  if (!initialised) return;
  if (save != 0) save_weights();
  free_ucases();
  free_ann();
  initialised = false;
}

}  // namespace mnemara
