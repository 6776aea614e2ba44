// The mnemara tool run as a black box.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/cli/cli_fixture.h"
#include "tests/support/bin_builder.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::bin_element;
using testing::run_result;

using dump_test = testing::cli_fixture;

// The header's second argument matches the number of categories added in every test here. Every
// element field gets a distinct value, so two swapped fields would show. q carries a quote and a
// non-ASCII letter and a carries a newline, so JSON escaping must survive the parse.
TEST_F(dump_test, JsonShowsEveryFieldByName) {
  dir.write("elements.bin", bin_builder()
                                .header(1170000000, 2)
                                .category(0, "root")
                                .category(0, "verbs", {1, 2, 3, 4}, {"qi", "ai", "qf", "af"})
                                .element({.tm_t_rpt = 3,
                                          .stm_t_rpt = 2,
                                          .ctgr = 1,
                                          .id = 99,
                                          .q = "być \"q\"",
                                          .a = "line\nbreak",
                                          .l_ivl = 5,
                                          .rl_l_ivl = 6,
                                          .ivl = 7,
                                          .rp = 8,
                                          .gr = 4,
                                          .sstick = 10,
                                          .hstick = 11})
                                .bytes());
  // The data directory is passed here; the test at 123 passes elements.bin itself, so the tool
  // accepts both forms.
  const run_result result = run("dump --json " + dir.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto json = nlohmann::json::parse(result.out);
  // time_of_start echoes the header's first argument.
  EXPECT_EQ(json["time_of_start"], 1170000000);
  // The four numbers given to category() come out as qbgclr, abgclr, qfntclr and afntclr in that
  // order, and the four strings as qimg, aimg, qfont and afont.
  EXPECT_EQ(json["categories"][1], (nlohmann::json{{"name", "verbs"},
                                                   {"parent", 0},
                                                   {"qbgclr", 1},
                                                   {"abgclr", 2},
                                                   {"qfntclr", 3},
                                                   {"afntclr", 4},
                                                   {"qimg", "qi"},
                                                   {"aimg", "ai"},
                                                   {"qfont", "qf"},
                                                   {"afont", "af"}}));
  // Comparing whole objects also catches any extra or missing key.
  EXPECT_EQ(json["elements"][0], (nlohmann::json{{"id", 99},
                                                 {"tm_t_rpt", 3},
                                                 {"stm_t_rpt", 2},
                                                 {"ctgr", 1},
                                                 {"q", "być \"q\""},
                                                 {"a", "line\nbreak"},
                                                 {"l_ivl", 5},
                                                 {"rl_l_ivl", 6},
                                                 {"ivl", 7},
                                                 {"rp", 8},
                                                 {"gr", 4},
                                                 {"sstick", 10},
                                                 {"hstick", 11}}));
}

// Two categories share a name, and the second names parent 1, which is itself. The element sits in
// that second category and has an interval of 5000.
TEST_F(dump_test, ShowsTheRepairedDatabaseAndItsWarnings) {
  dir.write("elements.bin", bin_builder()
                                .header(1, 2)
                                .category(0, "dup")
                                .category(1, "dup")
                                .element({.tm_t_rpt = 1, .ctgr = 1, .ivl = 5000})
                                .bytes());
  const run_result result = run("dump --json " + dir.file("elements.bin"));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const auto json = nlohmann::json::parse(result.out);
  // The duplicate category is dropped, the element falls back to category 0, ivl is capped at
  // 2047, and stderr carries a warning containing "superflous".
  EXPECT_EQ(json["categories"].size(), 1u);
  EXPECT_EQ(json["elements"][0]["ctgr"], 0);
  EXPECT_EQ(json["elements"][0]["ivl"], 2047);
  EXPECT_NE(result.err.find("superflous"), std::string::npos);
}

// The text form prints a time_of_start line, one bracketed line per category with its quoted name
// and parent, and each element's fields indented by two spaces.
TEST_F(dump_test, TextFormListsCategoriesAndElements) {
  dir.write("elements.bin",
            bin_builder().header(5, 1).category(0, "root").element({.q = "Q", .a = "A"}).bytes());
  const run_result result = run("dump " + dir.path());
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_NE(result.out.find("time_of_start: 5\n"), std::string::npos);
  EXPECT_NE(result.out.find("[0] name=\"root\" parent=0"), std::string::npos);
  EXPECT_NE(result.out.find("  q=\"Q\"\n  a=\"A\"\n"), std::string::npos);
}

// Each case must be rejected while reading: exit 1, nothing on stdout, exactly one newline on
// stderr. "old" passes 11 as a third header argument, "cut" drops the last four bytes of an
// otherwise whole file, and "long name" uses a 200-character category name.
TEST_F(dump_test, RefusedFilesExitOneWithOneLine) {
  const std::string whole =
      bin_builder().header(1, 1).category(0, "root").element({.q = "q"}).bytes();
  const std::pair<const char*, std::string> cases[] = {
      {"old", bin_builder().header(1, 1, 11).category(0, "root").bytes()},
      {"cut", whole.substr(0, whole.size() - 4)},
      {"long name", bin_builder().header(1, 1).category(0, std::string(200, 'x')).bytes()},
  };
  for (const auto& [what, bytes] : cases) {
    dir.write("elements.bin", bytes);
    const run_result result = run("dump --json " + dir.path());
    EXPECT_EQ(result.exit_code, 1) << what;
    EXPECT_TRUE(result.out.empty()) << what;
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << what << result.err;
  }
  // A path that does not exist also exits 1, and the message includes the system's "No such file"
  // text.
  const run_result missing = run("dump " + dir.file("nothing-here"));
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("No such file"), std::string::npos);
}

// An unknown option, an unknown command or no command at all exits 2, kept apart from the 1 of a
// refused file.
TEST_F(dump_test, WrongUsageExitsTwo) {
  EXPECT_EQ(run("dump --bogus").exit_code, 2);
  EXPECT_EQ(run("frobnicate").exit_code, 2);
  EXPECT_EQ(run("").exit_code, 2);
}

}  // namespace
}  // namespace mnemara
