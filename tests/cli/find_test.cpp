// mnemara find as a script sees it: lines, JSON, exit codes.
#include <nlohmann/json.hpp>
#include <string>

#include "tests/cli/cli_fixture.h"
#include "tests/support/bin_builder.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::run_result;

// Every test gets a database with two categories plus a queue.txt holding one item. find runs
// under TZ=UTC0, so due dates do not depend on the host's time zone.
class find_test : public testing::cli_fixture {
 protected:
  find_test() {
    // Noon UTC on 2007-01-10: day 100 is 2007-04-20 in UTC.
    dir.write(
        "elements.bin",
        bin_builder()
            .header(1168430400, 2)
            .category(0, "root")
            .category(0, "Capitals")
            .element({.tm_t_rpt = 100,
                      .ctgr = 1,
                      .q = "Capital of \"Poland\"\\?\nsecond line",
                      .a = "<b>War\tszawa</b>",
                      .ivl = 40,
                      .rp = 3,
                      .gr = 4})
            .element(
                {.tm_t_rpt = 120, .q = "Żółw", .a = "bad \xff byte", .ivl = 2, .rp = 1, .gr = 2})
            .bytes());
    // Each queue item is a <q> line followed by an <a> line.
    dir.write("queue.txt", "<q>big dog</q>\n<a>duży pies</a>\n");
  }

  // The arguments come after --data, so a pattern beginning with "-" needs "--" ahead of it.
  run_result find(const std::string& args) {
    return run("find --data " + dir.path() + " " + args, "TZ=UTC0");
  }
};

TEST_F(find_test, PrintsOneLinePerMatch) {
  // "zolw" finds "Żółw", so matching ignores diacritics and case. The due date for tm_t_rpt 120 is
  // 20 days after day 100's 2007-04-20, which is 2007-05-10. Each line is the category path, the
  // due date and the question, separated by tabs.
  const run_result turtle = find("zolw");
  EXPECT_EQ(turtle.exit_code, 0) << turtle.err;
  EXPECT_EQ(turtle.out, "root\t2007-05-10\tŻółw\n");

  // "-zolw" excludes what matches and keeps the other two items. Only the first line of a
  // multi-line question is printed, and a queue item shows "-" as its date.
  const run_result all = find("-- -zolw");
  EXPECT_EQ(all.exit_code, 0) << all.err;
  EXPECT_EQ(all.out,
            "root/Capitals\t2007-04-20\tCapital of \"Poland\"\\?\n"
            "root\t-\tbig dog\n");
}

TEST_F(find_test, PrintsEveryFieldAsJson) {
  // The empty pattern matches all three items: the elements in file order, then the queue item,
  // which has a null due date and zeros.
  const run_result result = find("--json \"\"");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  const nlohmann::json items = nlohmann::json::parse(result.out);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0], nlohmann::json::parse(R"({"kind":"element",
      "q":"Capital of \"Poland\"\\?\nsecond line", "a":"<b>War\tszawa</b>",
      "category":"root/Capitals", "due":"2007-04-20", "ivl":40, "rp":3, "gr":4})"));
  // A byte that is no UTF-8 does not stop the output.
  EXPECT_EQ(items[1]["a"], "bad \xEF\xBF\xBD byte");
  EXPECT_EQ(items[2], nlohmann::json::parse(R"({"kind":"queue", "q":"big dog",
      "a":"duży pies", "category":"root", "due":null, "ivl":0, "rp":0, "gr":0})"));
}

// "new capital" finds nothing although "capital" alone would match, so an item must match every
// word. No match exits 1 silently, while parse and usage errors exit 2 with a message, and stdout
// stays empty in every case.
TEST_F(find_test, ExitCodesTellMatchesFromNoneAndFromWrongUsage) {
  const struct {
    const char* args;
    int exit_code;
    const char* err;
  } cases[] = {
      {"nothing-like-it", 1, ""},
      {"new capital", 1, ""},
      {"'ivl>x'", 2, "\"ivl>x\": needs a comparison"},
      {"'\"open'", 2, "a quotation mark is not closed"},
      {"", 2, "usage: mnemara find"},
      {"--frobnicate zolw", 2, "usage: mnemara find"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const run_result result = find(c.args);
    EXPECT_EQ(result.exit_code, c.exit_code);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find(c.err), std::string::npos) << result.err;
  }
}

}  // namespace
}  // namespace mnemara
