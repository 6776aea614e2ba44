// user_cases.bin: the user's training cases back to back, and nothing else.
//
// Case record, 20 bytes, in store order:
//   offset  field
//   0       f32  x0      interval that had been scheduled, scale_days
//   4       f32  x1      days that really passed, scale_days
//   8       f32  x2      repetitions, encode_repetitions
//   12      f32  x3      grade given then, grade_input
//   16      f32  target  interval that would have been right, scale_days
//
// IEEE 754 single precision, little-endian; no header and no count. A
// trailing part shorter than 20 bytes is ignored; a record holding a value
// that is not finite is skipped.
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "core/data_dir.h"
#include "core/error_log.h"
#include "core/files.h"
#include "predict/case_store.h"
#include "predict/le_float.h"

namespace mnemara {
namespace {

constexpr std::size_t case_record_size = 20;
static_assert(sizeof(ann_case) == case_record_size);

bool read_case(std::FILE* file, ann_case& c) {
  unsigned char bytes[case_record_size];
  if (std::fread(bytes, 1, sizeof bytes, file) != sizeof bytes) return false;
  for (std::size_t i = 0; i < c.size(); ++i) c[i] = get_le_float(bytes + 4 * i);
  return true;
}

bool write_user_cases(std::FILE* file) {
  std::vector<unsigned char> bytes;
  bytes.reserve(std::size_t{case_count() - builtin_count()} * case_record_size);
  for (std::uint32_t i = builtin_count(); i < case_count(); ++i) {
    unsigned char record[case_record_size];
    const ann_case& c = case_at(i);
    for (std::size_t k = 0; k < c.size(); ++k) put_le_float(record + 4 * k, c[k]);
    bytes.insert(bytes.end(), record, record + case_record_size);
  }
  // No case (the store was replaced by none) writes an empty file.
  const bool written = bytes.empty() || write_file(file, bytes.data(), bytes.size());
  return written && commit_file(file);
}

}  // namespace

void add_data_from_file() {
  reset_to_builtin_cases();
  const std::string path = data_path("user_cases.bin");
  std::FILE* file = fopen_utf8(path, "rb");
  if (!file) return;
  unsigned skipped = 0;
  ann_case c;
  while (read_case(file, c)) skipped += static_cast<unsigned>(add_ucase_record(c));
  close_file(file, path);
  if (skipped > 0)
    error_log(
        "WARNING: add_data_from_file(): skipped %u case(s) of %s holding a value that is not "
        "finite\n",
        skipped, path.c_str());
}

void save_ucases() {
  // With no user case the old file stays, unless the cases were replaced
  // from outside: then the old ones must not come back at the next start.
  if (case_count() == builtin_count() && !user_cases_replaced()) return;
  const std::string temporary = data_path("user_cases.tmp");
  const std::string path = data_path("user_cases.bin");
  std::FILE* file = fopen_utf8(temporary, "wb");
  if (!file) {
    // There is no stream to ask ferror of; the reason the open failed says more.
    error_log("ERROR: cannot open %s, ferror(file)=%d, aborting optimization.\n", temporary.c_str(),
              errno);
    return;
  }
  // Committed before the rename, so the renamed file cannot turn out empty
  // after a crash.
  const bool written = write_user_cases(file);
  const bool closed = close_file(file, temporary);
  if (!written) {
    error_log("ERROR: cannot write %s, aborting optimization.\n", temporary.c_str());
    return;
  }
  if (!closed) return;
  // Renamed over the old file, never after deleting it: a complete
  // user_cases.bin stands at every moment.
  if (rename_file(temporary, path) != 0) {
    error_log("ERROR: cannot rename \"%s\" to \"%s\"\n", temporary.c_str(), path.c_str());
    return;
  }
  clear_user_cases_replaced();
}

}  // namespace mnemara
