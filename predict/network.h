// The 4-32-1 network that predicts intervals: its encodings, one
// evaluation/training step, the adaptive learning rate and the TestError
// quality measure. Arithmetic is single precision in a fixed order, so that
// results are the same bit for bit everywhere.
#pragma once

#include <array>
#include <cstdint>

namespace mnemara {

constexpr int ann_inputs = 4;
constexpr int ann_hidden = 32;
constexpr int ann_weight_count = ann_hidden * ann_inputs + ann_hidden;  // 160

// Four encoded inputs and the encoded target.
using ann_case = std::array<float, 5>;
static_assert(sizeof(ann_case) == 20);

// W1 (32 groups of 4: inputs 0-3 to hidden unit j), then W2 (hidden unit j
// to the output). The order is a file and wire format.
using weight_block = std::array<float, ann_weight_count>;
static_assert(sizeof(weight_block) == 640);

// The weights in use. They stay finite: loaders refuse blocks that are not
// (usable_weights) and a training step that would overflow is dropped.
extern weight_block ann_weights;
// 1 when ann_weights came from weights.bin, 0 when the defaults are in use.
extern int weights_from_file;
extern float learning_rate;
extern float TestError;

// sqrt(min(d, 2048) / 2048).
float scale_days(unsigned days);
// min(r, 128) / 128.
float encode_repetitions(unsigned repetitions);
// 0.0, 0.2, ... 1.0 for grades 0-5; 1.0 above.
float grade_input(unsigned grade);
// floor(2048 y^2 + 0.5) days, at most 2047; 0 for a y that is not a number.
std::uint16_t decode_interval(float y);

// True when every weight is finite: a block that may replace ann_weights.
bool usable_weights(const weight_block& weights);

// Resets the network's working record and sets learning_rate to 0.1; the
// weights are left alone.
void generate_ann();
void free_ann();

// Mode 0: returns the output. Mode 1: updates the last error. Mode 2: also
// trains one step. Only the four inputs are read in mode 0. Inputs and
// target below 1/512 (or not a number) count as 1/512, above 1 as 1.
float ann_run(const ann_case& c, int mode);
// 1/2 (target - output)^2 of the last mode 1 or 2 run.
float ann_last_error();

// The learning rate for a scaled error sum v: 0.4 above 1.6, else v / 4.
float learning_rate_for(float v);

float ann_train_pass();
float ann_test_error();
float ann_threshold();
int ann_is_good();

}  // namespace mnemara
