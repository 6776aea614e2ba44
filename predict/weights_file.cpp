// weights.bin: the network's 160 weights and nothing else.
//
//   offset  field
//   0       f32 x 128  W1: for hidden unit j = 0-31 in turn, the weights
//                      from inputs 0, 1, 2, 3
//   512     f32 x 32   W2: the weights from hidden units 0-31 to the output
//
// IEEE 754 single precision, little-endian; no header, version or checksum.
// Bytes after the first 640 are ignored. A shorter file, or one holding a
// weight that is not finite, is refused in favour of the default weights.
#include <array>
#include <cstdio>
#include <string>

#include "core/data_dir.h"
#include "core/error_log.h"
#include "core/files.h"
#include "predict/case_store.h"
#include "predict/le_float.h"

namespace mnemara {
namespace {

constexpr std::size_t weights_file_size = 640;
static_assert(sizeof(weight_block) == weights_file_size);

void use_default_weights() {
  ann_weights = default_weights;
  weights_from_file = 0;
}

// Fills weights only when 160 finite values arrive.
bool read_weight_block(std::FILE* file, weight_block& weights) {
  std::array<unsigned char, weights_file_size> bytes;
  if (std::fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
  weight_block read;
  for (std::size_t k = 0; k < read.size(); ++k) read[k] = get_le_float(&bytes[4 * k]);
  if (!usable_weights(read)) return false;
  weights = read;
  return true;
}

bool write_weight_block(std::FILE* file, const weight_block& weights) {
  std::array<unsigned char, weights_file_size> bytes;
  for (std::size_t k = 0; k < weights.size(); ++k) put_le_float(&bytes[4 * k], weights[k]);
  return write_file(file, bytes.data(), bytes.size()) && commit_file(file);
}

void log_save_failure(const std::string& path) {
  error_log("ERROR: cannot save ANN weights! (a problem with %s file?)\n", path.c_str());
}

}  // namespace

void load_weights() {
  const std::string path = data_path("weights.bin");
  std::FILE* file = fopen_utf8(path, "rb");
  if (!file) {
    use_default_weights();
    return;
  }
  if (read_weight_block(file, ann_weights)) {
    close_file(file, path);
    weights_from_file = 1;
    return;
  }
  error_log(
      "load_weights(): Error while reading weights.bin file, ferror()=%d\n\tPossible reasons: "
      "access problem, data corruption or (unlikely) weights.bin was saved using a very old "
      "Mnemara version.\n\tI'll fallback to using default ANN weights now.",
      std::ferror(file));
  close_file(file, path);
  use_default_weights();
}

void save_weights() {
  const std::string temporary = data_path("weights.tmp");
  const std::string path = data_path("weights.bin");
  std::FILE* file = fopen_utf8(temporary, "wbc");
  if (!file) {
    log_save_failure(path);
    return;
  }
  const bool written = write_weight_block(file, ann_weights);
  if (!close_file(file, temporary) || !written) {
    log_save_failure(path);
    delete_file(temporary);  // half written: no use to anyone
    return;
  }
  // Renamed over the old file rather than written in place: a crash during
  // the save leaves the previous weights, not a short file.
  if (rename_file(temporary, path) != 0)
    error_log("ERROR: cannot rename \"%s\" to \"%s\"\n", temporary.c_str(), path.c_str());
}

}  // namespace mnemara
