// The baseline for one training step: FANN's single-precision network of
// the same 4-32-1 shape, sigmoid units, started from our default weights.
#pragma once

#include "predict/network.h"

struct fann;

namespace mnemara::bench {

class fann_network {
 public:
  // Weights from w; FANN's bias connections, which our network lacks, are 0.
  explicit fann_network(const weight_block& w);
  ~fann_network();
  fann_network(const fann_network&) = delete;
  fann_network& operator=(const fann_network&) = delete;

  // One incremental step (fann_train) toward c's target; c is not changed,
  // fann_train merely takes non-const pointers.
  void train(ann_case& c);
  // The output for c's inputs, for checking that both networks agree.
  float run(ann_case& c);

 private:
  struct fann* net_;
};

}  // namespace mnemara::bench
