// mnemara export-xml run as a black box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/xml_file.h"
#include "tests/cli/cli_fixture.h"
#include "tests/support/bin_builder.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::run_result;

using export_xml_test = testing::cli_fixture;

// This is the database the tests share. "verbs" gets a colour in its first slot and a font in its
// third, and the texts hold <, & and a newline that XML must escape. The second element keeps the
// default category 0.
std::string database() {
  return bin_builder()
      .header(1170000000, 2)
      .category(0, "root")
      .category(0, "verbs", {0xFF0000FF, 0, 0, 0}, {"", "", "Tahoma", ""})
      .element({.tm_t_rpt = 3, .ctgr = 1, .id = 99, .q = "być <b>", .a = "a & b", .ivl = 2})
      .element({.tm_t_rpt = 4, .q = "two\nlines", .a = "", .sstick = 7})
      .bytes();
}

// Counts newline characters, so a single message with its trailing newline gives 1.
int lines(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Exports once to a file and once to stdout. The two must match byte for byte, and the file must
// load back through load_xml.
TEST_F(export_xml_test, WritesWhatLoadXmlReadsBack) {
  dir.write("elements.bin", database());
  const run_result to_file = run("export-xml --data " + dir.path() + " -o " + dir.file("out.xml"));
  ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
  EXPECT_TRUE(to_file.out.empty());
  EXPECT_TRUE(to_file.err.empty()) << to_file.err;
  // The tool must remove its lockfile from the data directory when it finishes.
  EXPECT_FALSE(dir.exists("lockfile"));

  const run_result to_stdout = run("export-xml --data " + dir.path());
  ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, dir.read("out.xml"));

  // load_xml returns 0 on success and fills process-wide state: db, category_count and
  // element_count.
  ASSERT_EQ(load_xml(dir.file("out.xml")), 0);
  ASSERT_EQ(category_count(), 2);
  EXPECT_EQ(db.time_of_start, 1170000000u);
  const category& verbs = *db.category_table[1];
  EXPECT_EQ(verbs.name, "verbs");
  EXPECT_EQ(verbs.qbgclr, 0xFF0000FFu);
  // The empty image name given to the builder reads back as not present.
  EXPECT_FALSE(verbs.qimg.present());
  EXPECT_EQ(verbs.qfont, "Tahoma");
  ASSERT_EQ(element_count(), 2u);
  // element_list is a linked list followed through next, and the elements keep their order from
  // the file.
  const element& first = *db.element_list;
  EXPECT_EQ(first.id, 99u);
  EXPECT_EQ(first.ctgr, 1);
  EXPECT_EQ(first.ivl, 2);
  EXPECT_EQ(first.q, "być <b>");
  EXPECT_EQ(first.a, "a & b");
  EXPECT_EQ(first.next->q, "two\nlines");
  EXPECT_EQ(first.next->sstick, 7u);
  // Frees the process-wide lists so that later tests in the same process start empty.
  erase_memory_after_ll();
  free_categories();
}

TEST_F(export_xml_test, WithoutDataUsesTheDefaultDirectory) {
  std::filesystem::create_directories(dir.file("documents/mnemaradb"));
  dir.write("documents/mnemaradb/elements.bin", database());
  // Without --data, the tool reads $XDG_DOCUMENTS_DIR/mnemaradb. The child inherits this process's
  // environment, so the variable is unset right after the run to keep it from other tests.
  setenv("XDG_DOCUMENTS_DIR", dir.file("documents").c_str(), 1);
  const run_result result = run("export-xml");
  unsetenv("XDG_DOCUMENTS_DIR");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("<item id=\"99\""), std::string::npos);
}

TEST_F(export_xml_test, FailuresExitOneWithOneLine) {
  dir.write("elements.bin", database());
  std::filesystem::create_directory(dir.file("old"));
  dir.write("old/elements.bin", bin_builder().header(1, 1, 11).category(0, "root").bytes());
  // These are three failures: a missing directory, a database written with the third header
  // argument 11, and an output file in a directory that does not exist.
  const std::pair<const char*, std::string> cases[] = {
      {"no such directory", "export-xml --data " + dir.file("nothing-here")},
      {"older database", "export-xml --data " + dir.file("old")},
      {"output directory missing",
       "export-xml --data " + dir.path() + " -o " + dir.file("no/x.xml")},
  };
  for (const auto& [what, args] : cases) {
    const run_result result = run(args);
    EXPECT_EQ(result.exit_code, 1) << what;
    EXPECT_TRUE(result.out.empty()) << what;
    EXPECT_EQ(lines(result.err), 1) << what << result.err;
  }
  // Runs the first case again to inspect its message text.
  EXPECT_NE(run(cases[0].second).err.find("No such file"), std::string::npos);
}

TEST_F(export_xml_test, WrongUsageExitsTwo) {
  // A missing option value, an unknown option, a stray argument and a repeated -o each exit 2 and
  // print the command's usage line.
  for (const char* args : {"export-xml --data", "export-xml -o", "export-xml --bogus",
                           "export-xml extra", "export-xml -o a -o b"}) {
    const run_result result = run(args);
    EXPECT_EQ(result.exit_code, 2) << args;
    EXPECT_NE(result.err.find("usage: mnemara export-xml"), std::string::npos) << args;
  }
}

}  // namespace
}  // namespace mnemara
