// Any bytes as weights.bin and as user_cases.bin: the readers must load or
// refuse them, and nothing they let in may crash, hang or leave the network
// with a weight or a TestError that is not finite.
//
// What the readers let in is checked for every input. Training over the
// 1,543 built-in cases costs several times the rest of an input, so the
// libFuzzer build trains on one input in 16, picked by a hash of its bytes
// (an input that failed is picked again when run alone); the replay program
// trains on every input.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/data_dir.h"
#include "core/random.h"
#include "fuzz/scratch_directory.h"
#include "predict/case_store.h"
#include "predict/network.h"

namespace {

// Without a FILE: its buffer would be one more allocation per input.
void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return;
  for (std::size_t at = 0; at < size;) {
    const ssize_t written = ::write(fd, data + at, size - at);
    if (written <= 0) break;
    at += static_cast<std::size_t>(written);
  }
  ::close(fd);
}

bool finite_case(const mnemara::ann_case& c) {
  return std::all_of(c.begin(), c.end(), [](float v) { return std::isfinite(v); });
}

bool trains(const std::uint8_t* data, std::size_t size) {
#ifdef MNEMARA_FUZZ_REPLAY
  (void)data;
  (void)size;
  return true;
#else
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (std::size_t k = 0; k < size; ++k) hash = (hash ^ data[k]) * 16777619u;
  return hash % 16 == 0;
#endif
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mnemara;
  // One directory for the whole run: both files are rewritten for each input.
  static const fuzzing::scratch_directory scratch("mnemara-engine-fuzz");
  set_data_dir(scratch.path().c_str());
  write_file(data_path("weights.bin"), data, size);
  write_file(data_path("user_cases.bin"), data, size);

  seed_random_below(1);
  generate_ann();
  TestError = 0.0f;
  add_data_from_file();
  load_weights();
  if (!usable_weights(ann_weights)) std::abort();
  for (std::uint32_t i = builtin_count(); i < case_count(); ++i)
    if (!finite_case(case_at(i))) std::abort();
  if (trains(data, size)) {
    // Train on every case read, then as the review screen and the close do.
    for (std::uint32_t i = builtin_count(); i < case_count(); ++i) ann_run(case_at(i), 2);
    ann_train_pass();
    ann_test_error();
    optimize_ucases();
    if (!usable_weights(ann_weights) || !std::isfinite(TestError)) std::abort();
  }

  free_ucases();
  free_ann();
  // libFuzzer ends without running destructors: leave only an empty directory.
  std::remove(data_path("weights.bin").c_str());
  std::remove(data_path("user_cases.bin").c_str());
  return 0;
}
