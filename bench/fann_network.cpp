/*
 * Wraps a FANN single-precision network of the 4-32-1 shape and loads our weight block into it, so
 * one library training step can be timed against ours. The constructor sets up the network, then
 * reads FANN's connection array, replaces every weight through weight_for and writes the array
 * back. train and run hand an ann_case's floats straight to fann_train and fann_run.
 */
#include "bench/fann_network.h"

#include <floatfann.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace mnemara::bench {
namespace {

static_assert(sizeof(fann_type) == sizeof(float), "the single-precision library");

// FANN numbers neurons layer by layer, each layer ending in a bias neuron:
// inputs 0-3, bias 4, hidden 5-36, bias 37, output 38.
constexpr unsigned first_hidden = ann_inputs + 1;
constexpr unsigned output_neuron = first_hidden + ann_hidden + 1;

// The block holds the input-to-hidden weights row by row per hidden unit, then the
// hidden-to-output weights. From input 2 to neuron 7 (hidden unit 2) reads w[2*4+2] = w[10]; from
// neuron 7 to the output reads w[32*4+2] = w[130].
fann_type weight_for(const fann_connection& c, const weight_block& w) {
  const bool to_hidden = c.to_neuron >= first_hidden && c.to_neuron < first_hidden + ann_hidden;
  if (to_hidden && c.from_neuron < ann_inputs) {
    return w[(c.to_neuron - first_hidden) * ann_inputs + c.from_neuron];
  }
  const bool from_hidden =
      c.from_neuron >= first_hidden && c.from_neuron < first_hidden + ann_hidden;
  if (c.to_neuron == output_neuron && from_hidden) {
    return w[ann_hidden * ann_inputs + (c.from_neuron - first_hidden)];
  }
  return 0.0f;  // a bias connection
}

}  // namespace

fann_network::fann_network(const weight_block& w)
    : net_(fann_create_standard(3, ann_inputs, ann_hidden, 1)) {
  if (!net_) {
    std::fprintf(stderr, "engine_bench: fann_create_standard failed\n");
    std::exit(2);
  }
  fann_set_activation_function_hidden(net_, FANN_SIGMOID);
  fann_set_activation_function_output(net_, FANN_SIGMOID);
  fann_set_learning_rate(net_, 0.1f);
  fann_set_training_algorithm(net_, FANN_TRAIN_INCREMENTAL);
  // The default error function stretches large differences; ours is the
  // plain gradient of 1/2 (t - y)^2.
  fann_set_train_error_function(net_, FANN_ERRORFUNC_LINEAR);
  // Sized from the library's own count, so the bias connections are included too and come back as
  // 0.
  std::vector<fann_connection> connections(fann_get_total_connections(net_));
  fann_get_connection_array(net_, connections.data());
  for (fann_connection& c : connections) c.weight = weight_for(c, w);
  fann_set_weight_array(net_, connections.data(), static_cast<unsigned>(connections.size()));
}

fann_network::~fann_network() { fann_destroy(net_); }

// The target is read right after the inputs, so an ann_case holds at least ann_inputs + 1 floats.
void fann_network::train(ann_case& c) { fann_train(net_, c.data(), &c[ann_inputs]); }

float fann_network::run(ann_case& c) { return fann_run(net_, c.data())[0]; }

}  // namespace mnemara::bench
