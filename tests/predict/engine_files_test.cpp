// weights.bin and user_cases.bin.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "predict/case_store.h"
#include "tests/predict/network_fixture.h"

namespace mnemara {
namespace {

using testing::le_floats;
using testing::question;
using engine_files_test = testing::network_fixture;

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// The exact text load_weights logs when weights.bin exists but does not hold 160 finite values; a
// missing file logs nothing.
constexpr const char* short_weights_message =
    "load_weights(): Error while reading weights.bin file, ferror()=0\n\tPossible reasons: access "
    "problem, data corruption or (unlikely) weights.bin was saved using a very old Mnemara "
    "version.\n\tI'll fallback to using default ANN weights now.";

// Five floats per case make 20 bytes, the record size of user_cases.bin.
std::string bytes_of(const ann_case& c) { return le_floats({c[0], c[1], c[2], c[3], c[4]}); }

// The 160 weights become 640 bytes, in order.
std::string bytes_of(const weight_block& w) {
  std::string bytes;
  for (const float v : w) bytes += le_floats({v});
  return bytes;
}

// 160 weights unlike the defaults.
weight_block numbered_weights() {
  weight_block w;
  // Values run from -7 in steps of 0.25, each exactly representable, so comparisons after a file
  // round trip are exact.
  for (int k = 0; k < ann_weight_count; ++k) w[k] = static_cast<float>(k) * 0.25f - 7.0f;
  return w;
}

// User cases follow the built-in ones, from builtin_count up.
std::vector<ann_case> user_cases() {
  std::vector<ann_case> cases;
  for (std::uint32_t i = builtin_count(); i < case_count(); ++i) cases.push_back(case_at(i));
  return cases;
}

TEST_F(engine_files_test, UserCasesAreReadAsWholeLittleEndianRecords) {
  const ann_case a{0.25f, 0.5f, 0.0078125f, 0.8f, 0.75f};
  const ann_case b = question(45, 64, 2, 4, 195);
  const std::string two = bytes_of(a) + bytes_of(b);
  struct case_t {
    std::string bytes;
    std::vector<ann_case> read;
  };
  // 19 bytes are one short of a record, so none is read; 20 bytes give one record, and 45 give two
  // with 5 bytes left over.
  const case_t cases[] = {
      {"", {}},
      {two.substr(0, 19), {}},
      {two.substr(0, 20), {a}},
      {two + "12345", {a, b}},  // 45 bytes: the trailing 5 are ignored
  };
  for (const case_t& c : cases) {
    dir.write("user_cases.bin", c.bytes);
    // Each read replaces the user cases of the previous pass, as the expected lists show.
    add_data_from_file();
    EXPECT_EQ(builtin_count(), builtin_case_count);
    EXPECT_EQ(user_cases(), c.read) << c.bytes.size() << " bytes";
  }
  EXPECT_EQ(log_text(), "");
}

TEST_F(engine_files_test, RecordsThatAreNotFiniteAreSkipped) {
  const ann_case a = question(3, 3, 5, 4, 10);
  const ann_case b = question(1, 5, 2, 2, 2);
  // A NaN in the second field and a negative infinity in the last each get their record skipped,
  // while the finite records on both sides are kept in order.
  dir.write("user_cases.bin", bytes_of(a) + le_floats({0.1f, nan, 0.1f, 0.1f, 0.1f}) +
                                  le_floats({0.1f, 0.1f, 0.1f, 0.1f, -inf}) + bytes_of(b));
  add_data_from_file();
  EXPECT_EQ(user_cases(), (std::vector<ann_case>{a, b}));
  EXPECT_EQ(log_text(), "WARNING: add_data_from_file(): skipped 2 case(s) of " +
                            dir.file("user_cases.bin") + " holding a value that is not finite\n");
}

TEST_F(engine_files_test, MissingUserCasesLeaveTheBuiltInCasesOnly) {
  // A case appended before reading disappears: with no file, reading leaves only the built-in
  // cases.
  append_ucase(question(1, 1, 1, 1, 1));
  add_data_from_file();
  EXPECT_EQ(case_count(), builtin_case_count);
  EXPECT_EQ(log_text(), "");
}

TEST_F(engine_files_test, WeightsAreTakenOnlyFromA640ByteFileOfFiniteValues) {
  const std::string numbered = bytes_of(numbered_weights());
  std::string with_nan = numbered;
  // Weight 77 becomes a NaN and weight 159, the last, an infinity; each sits at 4 times its index.
  with_nan.replace(77 * 4, 4, le_floats({nan}));
  std::string with_inf = numbered;
  with_inf.replace(159 * 4, 4, le_floats({inf}));
  struct case_t {
    const char* name;
    bool present;
    std::string bytes;
    int from_file;
    const char* message;
  };
  // Bytes past 640 are ignored, but a short file or any value that is not finite rejects the whole
  // file.
  const case_t cases[] = {
      {"missing", false, "", 0, ""},
      {"empty", true, "", 0, short_weights_message},
      {"639 bytes", true, numbered.substr(0, 639), 0, short_weights_message},
      {"640 bytes", true, numbered, 1, ""},
      {"700 bytes", true, numbered + std::string(60, '\xff'), 1, ""},
      {"a NaN", true, with_nan, 0, short_weights_message},
      {"an infinity", true, with_inf, 0, short_weights_message},
  };
  for (const case_t& c : cases) {
    std::filesystem::remove(dir.file("weights.bin"));
    if (c.present) dir.write("weights.bin", c.bytes);
    // Weights and flag are set to values the load must overwrite, so every case shows that the
    // load wrote both.
    ann_weights.fill(1.0f);
    weights_from_file = 1 - c.from_file;
    log.clear();
    load_weights();
    EXPECT_EQ(weights_from_file, c.from_file) << c.name;
    // Any failure falls back to the default weights, not to the weights held before.
    EXPECT_EQ(ann_weights, c.from_file ? numbered_weights() : default_weights) << c.name;
    EXPECT_EQ(log_text(), c.message) << c.name;
  }
}

TEST_F(engine_files_test, SavedWeightsAre640LittleEndianBytes) {
  ann_weights = numbered_weights();
  // Saving goes through weights.tmp, which must be gone after a success.
  save_weights();
  EXPECT_EQ(dir.read("weights.bin"), bytes_of(numbered_weights()));
  EXPECT_FALSE(dir.exists("weights.tmp"));
  ann_weights = default_weights;
  load_weights();
  EXPECT_EQ(ann_weights, numbered_weights());
  EXPECT_EQ(log_text(), "");
}

TEST_F(engine_files_test, SavedUserCasesAreTheStoreInOrder) {
  const std::vector<ann_case> cases{question(3, 3, 5, 4, 10), question(45, 64, 2, 4, 195),
                                    question(0, 0, 0, 0, 0)};
  for (const ann_case& c : cases) append_ucase(c);
  save_ucases();
  EXPECT_EQ(dir.read("user_cases.bin"),
            bytes_of(cases[0]) + bytes_of(cases[1]) + bytes_of(cases[2]));
  EXPECT_FALSE(dir.exists("user_cases.tmp"));
  add_data_from_file();
  EXPECT_EQ(user_cases(), cases);
}

// An empty user store leaves an existing file as it is.
TEST_F(engine_files_test, WithoutUserCasesTheOldFileStays) {
  dir.write("user_cases.bin", "previous");
  save_ucases();
  EXPECT_EQ(dir.read("user_cases.bin"), "previous");
  EXPECT_FALSE(dir.exists("user_cases.tmp"));
}

TEST_F(engine_files_test, CasesReplacedFromOutsideAreSavedEvenWhenNoneIsLeft) {
  dir.write("user_cases.bin", std::string(40, '\x01'));
  // The record holding a NaN is dropped, so 1 is the number of cases kept.
  EXPECT_EQ(replace_user_cases({question(1, 1, 1, 4, 1), {0.f, NAN, 0.f, 0.f, 0.f}}), 1u);
  EXPECT_EQ(case_count(), builtin_case_count + 1u);
  // An outside replacement with no cases still writes an empty file, once.
  replace_user_cases({});
  save_ucases();
  EXPECT_EQ(dir.read("user_cases.bin"), "");
  // Once written, the rule for an empty store holds again.
  dir.write("user_cases.bin", "previous");
  save_ucases();
  EXPECT_EQ(dir.read("user_cases.bin"), "previous");
}

// Three failures for each save: the temporary cannot be opened, cannot be written, or cannot be
// renamed over the final name. Each time the final file keeps its old content.
TEST_F(engine_files_test, FailedSavesLeaveThePreviousFileWhole) {
  append_ucase(question(3, 3, 5, 4, 10));
  struct case_t {
    void (*save)();
    std::string final_name, temporary_name, open_failure, write_failure;
  };
  // The message names the file the user knows, not its temporary.
  const std::string weights_failure =
      "ERROR: cannot save ANN weights! (a problem with " + dir.file("weights.bin") + " file?)\n";
  const case_t cases[] = {
      {save_weights, "weights.bin", "weights.tmp", weights_failure, weights_failure},
      {save_ucases, "user_cases.bin", "user_cases.tmp",
       "ERROR: cannot open " + dir.file("user_cases.tmp") + ", ferror(file)=",
       "ERROR: cannot write " + dir.file("user_cases.tmp") + ", aborting optimization.\n"},
  };
  for (const case_t& c : cases) {
    const std::string temporary = dir.file(c.temporary_name);
    const std::string final_path = dir.file(c.final_name);
    dir.write(c.final_name, "previous");

    // The temporary file cannot be created.
    std::filesystem::create_directory(temporary);
    log.clear();
    c.save();
    EXPECT_EQ(dir.read(c.final_name), "previous");
    EXPECT_NE(log_text().find(c.open_failure), std::string::npos) << log_text();
    std::filesystem::remove(temporary);

    // A full disk: the temporary file is the full device.
    ASSERT_EQ(symlink("/dev/full", temporary.c_str()), 0);
    log.clear();
    c.save();
    EXPECT_EQ(dir.read(c.final_name), "previous");
    EXPECT_NE(log_text().find(c.write_failure), std::string::npos) << log_text();
    if (c.save == save_weights) {
      EXPECT_FALSE(std::filesystem::is_symlink(temporary)) << "the half-written file is removed";
    }
    std::filesystem::remove(temporary);

    // The rename fails: the file is a directory that is not empty.
    std::filesystem::remove(final_path);
    // rename cannot replace a directory that is not empty, so only the rename step fails.
    std::filesystem::create_directories(final_path + "/inside");
    log.clear();
    c.save();
    EXPECT_EQ(log_text(), "ERROR: cannot rename \"" + temporary + "\" to \"" + final_path + "\"\n");
    EXPECT_TRUE(std::filesystem::exists(final_path + "/inside"));
  }
}

}  // namespace
}  // namespace mnemara
