/*
 * Tests mnemara forecast against the real clock. The fixture puts the database's start at noon UTC
 * about 100 days back, so the current day number can be worked out in the test. Each test writes
 * elements due on days around today and checks the per-day review counts in four forms: a table,
 * the table in Polish, JSON, and the default length. Bad --days values, other usage errors and a
 * data directory that cannot be opened each exit 2, with the usage line or a message.
 */
#include <ctime>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/support/bin_builder.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::run_result;

constexpr std::int64_t day_seconds = 86400;
// The tool's day begins at 03:30 rather than at midnight; today() accounts for this.
constexpr std::int64_t day_boundary = 3 * 3600 + 1800;  // 03:30

// The tool reads the real clock: the database starts at noon UTC 100 days
// ago and the tool runs in UTC, so today is 99 or 100 and known here.
class forecast_test : public testing::cli_fixture {
 protected:
  forecast_test() {
    const std::int64_t now = std::time(nullptr);
    // The current UTC midnight minus 100 days, plus 12 hours, gives noon 100 days ago.
    start = (now / day_seconds - 100) * day_seconds + 12 * 3600;
  }

  int today() const {
    const std::int64_t now = std::time(nullptr);
    // Counts days from 03:30 on the start's own day. Example: at 02:00 on the day 100 days later,
    // that is 100 days minus 1.5 hours, which is 99; after 03:30 it is 100.
    return static_cast<int>((now - (start - 12 * 3600 + day_boundary)) / day_seconds);
  }

  std::string date(int day) const {
    // Dates count from start, which is at noon, so each offset lands squarely inside its UTC date.
    const std::time_t t = static_cast<std::time_t>(start + std::int64_t{day} * day_seconds);
    std::tm fields{};
    gmtime_r(&t, &fields);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &fields);
    return text;
  }

  // Elements due 5 days ago, today, twice tomorrow, in 6 and in 40 days.
  void write_database(int day) {
    bin_builder bin;
    bin.header(static_cast<std::uint32_t>(start), 1).category(0, "root");
    // tm_t_rpt is the due day counted from start. The element overdue by 5 days counts toward
    // today, so today has 2, tomorrow 2, day 6 has 1 and day 40 has 1.
    for (const int offset : {-5, 0, 1, 1, 6, 40})
      bin.element({.tm_t_rpt = static_cast<std::uint16_t>(day + offset), .q = "q"});
    dir.write("elements.bin", bin.bytes());
  }

  run_result forecast(const std::string& args, const std::string& environment = "") {
    return run("forecast --data " + dir.path() + " " + args, "TZ=UTC0 " + environment);
  }

  std::int64_t start = 0;
};

TEST_F(forecast_test, PrintsTheDaysAsATableAndAsJson) {
  const int day = today();
  write_database(day);
  const run_result table = forecast("--days 3");
  // LANG changes only the column headings; it is added after TZ=UTC0.
  const run_result polish = forecast("--days 2", "LANG=pl_PL.UTF-8");
  const run_result json = forecast("--days 7 --json");
  const run_result default_days = forecast("");
  // All four runs happen before this check. If the day boundary passed meanwhile, every expected
  // row would be off by one, so the test skips.
  if (today() != day) GTEST_SKIP() << "the day changed while the tool ran";

  ASSERT_EQ(table.exit_code, 0) << table.err;
  EXPECT_EQ(table.out,
            "offset  date         reviews\n"
            "     0  " +
                date(day) +
                "         2\n"
                "     1  " +
                date(day + 1) +
                "         2\n"
                "     2  " +
                date(day + 2) + "         0\n");
  EXPECT_EQ(polish.out,
            " dzień  data        powtórki\n"
            "     0  " +
                date(day) +
                "         2\n"
                "     1  " +
                date(day + 1) + "         2\n");

  ASSERT_EQ(json.exit_code, 0) << json.err;
  // These are the counts for offsets 0 to 6; the element due in 40 days lies outside the window.
  const int reviews[] = {2, 2, 0, 0, 0, 0, 1};
  std::string expected = "{\"today\":" + std::to_string(day) + ",\"days\":[";
  for (int offset = 0; offset < 7; ++offset) {
    if (offset > 0) expected += ',';
    expected += "{\"offset\":" + std::to_string(offset) + ",\"date\":\"" + date(day + offset) +
                "\",\"reviews\":" + std::to_string(reviews[offset]) + "}";
  }
  // The JSON comes on one compact line with a trailing newline.
  EXPECT_EQ(json.out, expected + "]}\n");

  ASSERT_EQ(default_days.exit_code, 0) << default_days.err;
  // The default is 30 days: rows 0 to 29, and no row 30.
  EXPECT_NE(default_days.out.find("\n    29  " + date(day + 29) + "         0\n"),
            std::string::npos)
      << default_days.out;
  EXPECT_EQ(default_days.out.find("\n    30  "), std::string::npos);
  EXPECT_FALSE(dir.exists("lockfile"));
}

TEST_F(forecast_test, WrongUsageAndAnInaccessibleDirectoryExitTwo) {
  // --days accepts only 1 to 366, with no trailing characters. A missing value, an unknown option
  // or an extra argument also gives usage, and rfind at position 0 checks that stderr starts with
  // the usage line.
  for (const char* args : {"--days 0", "--days 367", "--days 7x", "--days -1", "--days", "--data",
                           "--bogus", "--json extra"}) {
    const run_result result = run(std::string("forecast ") + args);
    EXPECT_EQ(result.exit_code, 2) << args;
    EXPECT_EQ(result.err.rfind("usage: mnemara forecast", 0), 0u) << args << ": " << result.err;
    EXPECT_TRUE(result.out.empty()) << args;
  }
  // No separator is added after dir.path(), so this names a path that does not exist. It exits 2
  // here, where dump and export-xml exit 1 for a missing path.
  const run_result missing = run("forecast --data " + dir.path() + "missing/deeper");
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("mnemara: cannot open the data directory"), std::string::npos)
      << missing.err;
}

}  // namespace
}  // namespace mnemara
