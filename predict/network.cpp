#include "predict/network.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "core/error_log.h"
#include "core/random.h"
#include "core/records.h"
#include "predict/case_store.h"

namespace mnemara {

weight_block ann_weights = default_weights;
int weights_from_file = 0;
float learning_rate = 0.1f;
float TestError = 0.0f;

namespace {

// Inputs and targets are raised to this floor: a zero input would leave its
// weights untouched by training.
constexpr float input_floor = 1.0f / 512.0f;

constexpr int w2_offset = ann_hidden * ann_inputs;

// The working values of one run; only ann_run reads them.
struct network_record {
  std::array<float, ann_inputs> inputs{};
  std::array<float, ann_hidden> hidden{};
  std::array<float, ann_hidden> hidden_deltas{};
  float output = 0.0f;
  float output_delta = 0.0f;
};

network_record net;
float last_error = 0.0f;

// e^(-s) in double from the single-precision s, the rest in single.
float logistic(float s) {
  const auto e = static_cast<float>(std::exp(-static_cast<double>(s)));
  return 1.0f / (1.0f + e);
}

// Encoded values lie in [0, 1]; holding anything read from outside to that
// range keeps every sum finite or infinite, never NaN, for finite weights.
float bounded(float v) {
  if (!(v >= input_floor)) return input_floor;
  return v > 1.0f ? 1.0f : v;
}

bool is_finite_bits(float v) {
  constexpr std::uint32_t exponent = 0x7F800000u;
  return (std::bit_cast<std::uint32_t>(v) & exponent) != exponent;
}

void forward(const ann_case& c) {
  for (int i = 0; i < ann_inputs; ++i) net.inputs[i] = bounded(c[i]);
  const auto& x = net.inputs;
  for (int j = 0; j < ann_hidden; ++j) {
    const float* w = &ann_weights[j * ann_inputs];
    const float s = ((w[0] * x[0] + w[1] * x[1]) + w[2] * x[2]) + w[3] * x[3];
    net.hidden[j] = logistic(s);
  }
  float s = 0.0f;
  for (int j = 0; j < ann_hidden; ++j) s += ann_weights[w2_offset + j] * net.hidden[j];
  net.output = logistic(s);
}

// One gradient step on 1/2 (t - y)^2, from the weights as they were before
// it. A step that would overflow a weight is dropped whole: an infinite
// weight would turn every later output into NaN.
void backward() {
  const float delta = net.output_delta;
  for (int j = 0; j < ann_hidden; ++j) {
    const float h = net.hidden[j];
    net.hidden_deltas[j] = ann_weights[w2_offset + j] * delta * (1.0f - h) * h;
  }
  weight_block next;
  bool finite = true;
  for (int j = 0; j < ann_hidden; ++j) {
    const float g = net.hidden_deltas[j] * learning_rate;
    for (int i = 0; i < ann_inputs; ++i) {
      const int k = j * ann_inputs + i;
      next[k] = ann_weights[k] + g * net.inputs[i];
      finite &= is_finite_bits(next[k]);
    }
  }
  const float step = delta * learning_rate;
  for (int j = 0; j < ann_hidden; ++j) {
    const int k = w2_offset + j;
    next[k] = ann_weights[k] + net.hidden[j] * step;
    finite &= is_finite_bits(next[k]);
  }
  if (finite) ann_weights = next;
}

// Sums the last errors of n runs on random cases.
float random_error_sum(int n, int mode) {
  const std::uint32_t count = case_count();
  float sum = 0.0f;
  for (int k = 0; k < n; ++k) {
    ann_run(case_at(static_cast<std::uint32_t>(random_below(count))), mode);
    sum += last_error;
  }
  return sum;
}

void warn_above_threshold() {
  if (TestError > ann_threshold())
    error_log("WARNING: TestError=%f\n", static_cast<double>(TestError));
}

}  // namespace

float scale_days(unsigned days) {
  return std::sqrt(static_cast<float>(std::min(days, 2048u)) / 2048.0f);
}

float encode_repetitions(unsigned repetitions) {
  return static_cast<float>(std::min(repetitions, 128u)) / 128.0f;
}

float grade_input(unsigned grade) {
  constexpr std::array<float, grade_count> grade_inputs{0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f};
  return grade < grade_inputs.size() ? grade_inputs[grade] : 1.0f;
}

std::uint16_t decode_interval(float y) {
  const float days = 2048.0f * (y * y) + 0.5f;
  if (!(days >= 0.0f)) return 0;
  if (days >= 2048.0f) return 2047;
  return static_cast<std::uint16_t>(days);
}

bool usable_weights(const weight_block& weights) {
  return std::all_of(weights.begin(), weights.end(), is_finite_bits);
}

void generate_ann() {
  net = network_record{};
  learning_rate = 0.1f;
}

void free_ann() { net = network_record{}; }

float ann_run(const ann_case& c, int mode) {
  forward(c);
  if (mode == 0) return net.output;
  const float t = bounded(c[4]);
  const float y = net.output;
  const float miss = t - y;
  net.output_delta = (1.0f - y) * y * miss;
  last_error = 0.5f * (miss * miss);
  if (mode == 2) backward();
  return net.output;
}

float ann_last_error() { return last_error; }

float learning_rate_for(float v) { return v > 1.6f ? 0.4f : 0.25f * v; }

float ann_train_pass() {
  // Nothing to train on before the cases are loaded.
  if (case_count() == 0) return TestError;
  const float v = random_error_sum(std::max(builtin_count() >> 3, 1), 2) * 8.0f;
  learning_rate = learning_rate_for(v);
  if (TestError < 0.001f) {
    TestError = v;
    return TestError;
  }
  TestError = (TestError + v) * 0.5f;
  warn_above_threshold();
  return TestError;
}

float ann_test_error() {
  if (case_count() == 0) return TestError;
  const float v = random_error_sum(std::max((builtin_count() - 1) / 64, 1), 1) * 64.0f;
  learning_rate = learning_rate_for(v);
  const float previous = TestError < 0.001f ? v : TestError;
  TestError = (previous + v) * 0.5f;
  warn_above_threshold();
  return TestError;
}

float ann_threshold() {
  return static_cast<float>(case_count()) * 0.000125f + (weights_from_file == 0 ? 4.0f : 0.0f) +
         12.0f;
}

int ann_is_good() {
  const float threshold = ann_threshold();
  return ann_test_error() <= threshold ? 1 : 0;
}

}  // namespace mnemara
