/*
 * Tests small support routines. error_log is checked to write only while db.is_open is set, and
 * random_below is checked for the highest value it reaches with a fixed seed. strdup_max must keep
 * fewer than n bytes. set_data_dir must append a slash, fall back to "data/" for an empty or null
 * path, and end the program for a path of 256 bytes.
 */
#include <gtest/gtest.h>

#include "core/data_dir.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/random.h"
#include "core/strings.h"
#include "platform/random.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using support_test = testing::database_fixture;

TEST_F(support_test, ErrorLogWritesOnlyWhileTheDatabaseIsOpen) {
  // The database is closed, so nothing may reach error.log yet.
  error_log("INFO: closed %d\n", 1);
  EXPECT_FALSE(dir.exists("error.log"));
  db.is_open = true;
  error_log("WARNING: first %s\n", "message");
  // No line feed is added, so the next message follows on the same line.
  error_log("no line end");
  error_log("Warning: third\n");
  db.is_open = false;
  EXPECT_EQ(dir.read("error.log"), "WARNING: first message\nno line endWarning: third\n");
}

TEST(random_below, DividesTheRangeIntoBands) {
  struct case_t {
    unsigned n;
    int highest;
  };
  for (const case_t c : {case_t{1, 0}, {7, 6}, {32767, 16383}, {2, 1}}) {
    // The same seed for each n keeps the highest value seen over 100000 draws fixed.
    platform::seed_random(42);
    int seen_max = 0;
    for (int i = 0; i < 100000; ++i) {
      const int r = random_below(c.n);
      ASSERT_GE(r, 0);
      seen_max = std::max(seen_max, r);
    }
    EXPECT_EQ(seen_max, c.highest) << "n = " << c.n;
  }
}

TEST(random_below, IsReproducibleFromItsSeed) {
  // Seeding through seed_random_below must reset the platform generator, so the second run of ten
  // draws repeats the first.
  seed_random_below(2007);
  std::vector<int> first;
  for (int i = 0; i < 10; ++i) first.push_back(platform::next_random());
  seed_random_below(2007);
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(platform::next_random(), first[static_cast<std::size_t>(i)]);
}

TEST(strdup_max, KeepsFewerThanNBytes) {
  struct case_t {
    std::string text;
    std::size_t n;
    std::string copy;
  };
  // The copy keeps at most n - 1 bytes: "abcd" with n 4 gives "abc" and "abc" with n 1 gives
  // nothing.
  const case_t cases[] = {{"abc", 4, "abc"}, {"abcd", 4, "abc"}, {"", 1, ""}, {"abc", 1, ""}};
  for (const case_t& c : cases) EXPECT_EQ(strdup_max(c.text, c.n), c.copy);
}

TEST(data_dir, EndsInASlash) {
  struct case_t {
    const char* path;
    const char* stored;
  };
  for (const case_t c : {case_t{"/tmp/db", "/tmp/db/"},
                         {"/tmp/db/", "/tmp/db/"},
                         {"", "data/"},
                         {nullptr, "data/"}}) {
    // The return value is the length of the stored path, including the slash that is added.
    EXPECT_EQ(set_data_dir(c.path), std::string(c.stored).size());
    EXPECT_EQ(data_dir(), c.stored);
  }
  // The last case left "data/", and data_path puts the name after it.
  EXPECT_EQ(data_path("lockfile"), "data/lockfile");
  const std::string longest(255, 'p');
  // 255 bytes plus the added slash give 256, the longest path accepted.
  EXPECT_EQ(set_data_dir(longest.c_str()), 256u);
}

TEST(data_dir_death, PathOf256BytesEndsTheProgram) {
  const std::string too_long(256, 'p');
  // One byte more than the path above, and the process is expected to exit with code 1.
  EXPECT_EXIT(set_data_dir(too_long.c_str()), ::testing::ExitedWithCode(1), "");
}

}  // namespace
}  // namespace mnemara
