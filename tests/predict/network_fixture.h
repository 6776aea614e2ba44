// The network as a fresh start leaves it: default weights, the built-in
// cases and no user case, TestError 0 and the random generator seeded.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>

#include "core/random.h"
#include "predict/case_store.h"
#include "predict/network.h"
#include "tests/support/database_fixture.h"

namespace mnemara::testing {

class network_fixture : public database_fixture {
 protected:
  network_fixture() {
    seed_random_below(1);
    generate_ann();
    TestError = 0.0f;
    last_feedback_added = 0;
    add_data_from_file();
    load_weights();
  }
  ~network_fixture() override {
    free_ucases();
    free_ann();
    ann_weights = default_weights;
    weights_from_file = 0;
  }
};

// A case from whole numbers: days, days, repetitions, grade, days.
inline ann_case question(unsigned scheduled, unsigned real, unsigned repetitions, unsigned grade,
                         unsigned target = 0) {
  return {scale_days(scheduled), scale_days(real), encode_repetitions(repetitions),
          grade_input(grade), scale_days(target)};
}

// Little-endian IEEE 754 bytes of the values, as the engine's files hold them.
inline std::string le_floats(std::initializer_list<float> values) {
  std::string bytes;
  for (const float v : values) {
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>(bits >> shift & 0xFF);
  }
  return bytes;
}

}  // namespace mnemara::testing
