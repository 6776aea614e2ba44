#include "today/review_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "tests/support/bin_builder.h"
#include "tests/support/fixed_clock.h"
#include "tests/support/temp_dir.h"

namespace mnemara::today {
namespace {

using testing::bin_builder;

constexpr const char* central_europe = "CET-1CEST,M3.5.0,M10.5.0/3";

std::uint32_t local_instant(int year, int month, int day, int hour, int minute, int second) {
  calendar_time r;
  r.year = year - 1900;
  r.mon = month - 1;
  r.mday = day;
  r.hour = hour;
  r.min = minute;
  r.sec = second;
  return static_cast<std::uint32_t>(make_time(r));
}

// One root category, then one element per day given, in that order.
bin_builder database(std::uint32_t time_of_start, const std::vector<std::uint16_t>& days) {
  bin_builder file;
  file.header(time_of_start, 1).category(0, "root", {1, 2, 3, 4}, {"q.png", "", "Tahoma", ""});
  for (const std::uint16_t day : days) {
    file.element({.tm_t_rpt = day, .stm_t_rpt = day, .q = "pytanie", .a = "odpowiedź"});
  }
  return file;
}

class review_state_test : public ::testing::Test {
 protected:
  // Day 0 began on 2007-01-10 at 03:30; now is day 10, at noon.
  review_state_test() {
    clock.set_local(2007, 1, 20, 12, 0, 0);
    start = local_instant(2007, 1, 10, 12, 0, 0);
  }

  int state_of(const bin_builder& file) {
    dir.write("elements.bin", file.bytes());
    return review_state(dir.path());
  }

  testing::fixed_clock clock{central_europe};
  testing::temp_dir dir;
  std::uint32_t start = 0;
};

TEST_F(review_state_test, CountsTheElementsDueUpToToday) {
  struct count_case {
    const char* what;
    std::vector<std::uint16_t> days;
    int due;
  };
  const std::vector<count_case> cases = {
      {"no elements", {}, 0},
      {"first due tomorrow", {11, 12}, 0},
      {"one due today", {10, 11}, 1},
      {"one due 10 days ago", {0}, 1},
      {"twelve due", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 11, 400}, 12},
      // The file is in day order: nothing after a later day is looked at.
      {"stops at the first later day", {3, 11, 3, 3}, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(state_of(database(start, c.days)), c.due) << c.what;
}

// Larger than one read, with texts of many lengths, so that elements and
// their fields straddle the reads.
TEST_F(review_state_test, ElementsAcrossReadsAreCountedAndCutsFound) {
  bin_builder file;
  file.header(start, 1).category(0, "root");
  std::vector<std::size_t> ends;
  for (int i = 0; i < 3000; ++i) {
    const std::size_t length = i % 500 == 7 ? 40000 : (i * 37) % 301;
    file.element({.tm_t_rpt = static_cast<std::uint16_t>(i * 10 / 3000),
                  .q = std::string(length, 'q'),
                  .a = std::string((i * 11) % 97, 'a')});
    ends.push_back(file.bytes().size());
  }
  const std::string bytes = file.element({.tm_t_rpt = 11}).bytes();
  EXPECT_EQ(state_of(bin_builder(bytes)), 3000);
  for (const std::size_t i : {1000u, 1001u, 1500u, 2999u}) {
    EXPECT_EQ(state_of(bin_builder(bytes.substr(0, ends[i]))), static_cast<int>(i + 1)) << i;
    for (const std::size_t back : {1u, 20u, 31u}) {
      EXPECT_EQ(state_of(bin_builder(bytes.substr(0, ends[i] - back))), damaged_file)
          << i << " - " << back;
    }
  }
}

TEST_F(review_state_test, DamagedAndForeignFilesGiveTheirStates) {
  struct file_case {
    const char* what;
    std::string bytes;
    int state;
  };
  const std::string sound = database(start, {2, 5, 11}).bytes();
  const std::vector<file_case> cases = {
      {"empty file", "", other_version},
      {"older version", bin_builder().header(start, 0, 11).bytes(), other_version},
      {"half a version", "\x0c", other_version},
      {"version only", bin_builder().u16(12).bytes(), damaged_file},
      {"cut in the header", sound.substr(0, 7), damaged_file},
      {"cut in the category", sound.substr(0, 20), damaged_file},
      {"more categories than the file holds",
       bin_builder().header(start, 65535).category(0, "root").bytes(), damaged_file},
      {"a category text that never ends",
       bin_builder().header(start, 1).u16(0).u16(60000).text("root").bytes(), damaged_file},
      {"cut in the last due element", database(start, {2, 5}).cut(4).bytes(), damaged_file},
      {"cut after the due part", database(start, {2, 5, 11}).cut(4).bytes(), 2},
      {"a stray byte after the last element", sound + "\x07", 2},
  };
  for (const auto& c : cases) {
    dir.write("elements.bin", c.bytes);
    EXPECT_EQ(review_state(dir.path()), c.state) << c.what;
  }
}

TEST_F(review_state_test, NoFileOrNoRegularFileIsNoDatabase) {
  EXPECT_EQ(review_state(dir.path()), no_database);
  EXPECT_EQ(review_state(dir.file("missing/")), no_database);
  std::filesystem::create_directory(dir.file("elements.bin"));
  EXPECT_EQ(review_state(dir.path()), no_database);
  std::filesystem::remove(dir.file("elements.bin"));
  // A FIFO would block a reader that waits for a writer.
  ASSERT_EQ(mkfifo(dir.file("elements.bin").c_str(), 0600), 0);
  EXPECT_EQ(review_state(dir.path()), no_database);
}

TEST_F(review_state_test, TheLockfileWinsOverTheDatabase) {
  dir.write("elements.bin", database(start, {1}).bytes());
  dir.write("lockfile", "");
  EXPECT_EQ(review_state(dir.path()), database_locked);
  std::filesystem::remove(dir.file("lockfile"));
  EXPECT_EQ(review_state(dir.path()), 1);
}

// A database started at noon on 2007-01-10 with an element on each of the
// days probed; the count tells which day it is.
struct boundary_case {
  const char* zone;
  int month, day, hour, minute, second;
  int use_dst;
  std::uint16_t today;
};

TEST(TodayBoundary, TheDayBeginsAtHalfPastThreeInTheStartsSeason) {
  const boundary_case cases[] = {
      {central_europe, 1, 11, 3, 29, 59, 1, 0},
      {central_europe, 1, 11, 3, 30, 0, 1, 1},
      // In summer daylight time the boundary is an hour later by the clock.
      {central_europe, 7, 10, 4, 29, 59, 1, 180},
      {central_europe, 7, 10, 4, 30, 0, 1, 181},
      // Without daylight rules it stays at 03:30 by the wall clock.
      {central_europe, 7, 10, 3, 29, 59, 0, 180},
      {central_europe, 7, 10, 3, 30, 0, 0, 181},
      // Started in the southern summer: in winter an hour earlier.
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", 7, 10, 2, 29, 59, 1, 180},
      {"AEST-10AEDT,M10.1.0,M4.1.0/3", 7, 10, 2, 30, 0, 1, 181},
      {"UTC0", 1, 11, 3, 29, 59, 1, 0},
      {"UTC0", 1, 11, 3, 30, 0, 1, 1},
  };
  for (const auto& c : cases) {
    testing::fixed_clock clock(c.zone);
    testing::temp_dir dir;
    const std::uint32_t start = local_instant(2007, 1, 10, 12, 0, 0);
    const std::vector<std::uint16_t> days = {0, 1, 179, 180, 181, 182};
    dir.write("elements.bin", database(start, days).bytes());
    clock.set_local(2007, c.month, c.day, c.hour, c.minute, c.second);
    // The switch changes how the wall clock is read, not what it shows.
    g_bUseDST = c.use_dst;
    int due_days = 0;
    for (const std::uint16_t day : days) due_days += day <= c.today;
    const int state = review_state(dir.path());
    g_bUseDST = 1;
    EXPECT_EQ(state, due_days) << c.zone << ' ' << c.month << '-' << c.day << ' ' << c.hour << ':'
                               << c.minute << ':' << c.second << " dst " << c.use_dst;
  }
}

}  // namespace
}  // namespace mnemara::today
