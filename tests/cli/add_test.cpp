// mnemara add as a black box: the items it stores, the categories it makes
// and the inputs it refuses whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/support/bin_builder.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::run_result;

// One element as read back from the JSON dump, compared field by field through the defaulted ==.
struct stored_item {
  std::string q;
  std::string a;
  std::string category;  // the path of its category, "/" between names
  bool operator==(const stored_item&) const = default;
};

// Gives gtest failure messages a readable form for stored items.
void PrintTo(const stored_item& item, std::ostream* os) {
  *os << "{" << item.q << " | " << item.a << " | " << item.category << "}";
}

// Runs the mnemara binary through the fixture's run and inspects the result through the fixture's
// dump of the database.
class add_test : public testing::cli_fixture {
 protected:
  // A data directory of its own for each case of a table.
  std::string data_dir(const std::string& name) {
    // The trailing slash matters because elements() and the tests join "elements.bin" to the path
    // by plain concatenation.
    const std::string path = dir.file(name) + "/";
    std::filesystem::create_directories(path);
    return path;
  }

  // Callers pass their arguments already quoted, inside one string.
  run_result add(const std::string& data, const std::string& args) {
    return run("add --data " + data + " " + args);
  }

  // Gives an empty list when elements.bin does not exist, so refusal cases can check that nothing
  // was created. Otherwise each element's ctgr is turned into a category path with path_of.
  std::vector<stored_item> elements(const std::string& data) {
    if (!std::filesystem::exists(data + "elements.bin")) return {};
    const nlohmann::json database = dump(data);
    std::vector<stored_item> items;
    for (const auto& e : database["elements"])
      items.push_back({e["q"], e["a"], path_of(database["categories"], e["ctgr"])});
    return items;
  }
};

// One tab-separated input with either the items it adds or the part of the refusal expected on
// stderr.
struct tsv_case {
  const char* name;
  std::string file;
  std::vector<stored_item> added;  // empty: refused
  std::string refusal;             // what stderr says then
};

// Each case gets a fresh directory that already holds one graded item, so a refusal can be checked
// by comparing the bytes of elements.bin before and after.
TEST_F(add_test, TabSeparatedFilesAreAddedWholeOrNotAtAll) {
  const std::vector<tsv_case> cases = {
      {"one line", "q\ta\n", {{"q", "a", "root"}}, ""},
      {"a header is an item",
       "question\tanswer\nq\ta",
       {{"question", "answer", "root"}, {"q", "a", "root"}},
       ""},
      {"escapes", "a\\nb\tc\\td\\\\e\\x\n", {{"a\nb", "c\td\\e\\x", "root"}}, ""},
      {"CRLF and blank lines",
       "q1\ta1\r\n\r\nq2\ta2\r\n",
       {{"q1", "a1", "root"}, {"q2", "a2", "root"}},
       ""},
      {"category column", "q\ta\tx/y\n", {{"q", "a", "x/y"}}, ""},
      {"one field", "q1\ta1\nq2\ta2\nlonely\n", {}, "file.tsv:3: a question and an answer"},
      {"four fields", "q\ta\tc\td\n", {}, "file.tsv:1: more than three fields"},
      {"empty answer", "q1\ta1\nq\t\n", {}, "file.tsv:2: the answer is empty"},
      {"empty question", "\ta\n", {}, "file.tsv:1: the question is empty"},
      {"empty category part", "q\ta\tx//y\n", {}, "file.tsv:1: a category path with an empty"},
      {"zero byte", std::string("q\ta\0b\n", 6), {}, "file.tsv:1: a zero byte"},
      {"too long", "q\t" + std::string(8192, 'a') + "\n", {}, "file.tsv:1: a text is longer"},
  };
  int n = 0;
  for (const tsv_case& c : cases) {
    SCOPED_TRACE(c.name);
    // ++n gives the directories case1, case2 and so on, one per case.
    const std::string data = data_dir("case" + std::to_string(++n));
    // An item learnt before: a refused file leaves the database as it was.
    ASSERT_EQ(add(data, "--grade 4 first item").exit_code, 0);
    const std::string before = dir.read("case" + std::to_string(n) + "/elements.bin");
    dir.write("file.tsv", c.file);
    const run_result result = add(data, "--grade 3 --tsv " + dir.file("file.tsv"));
    std::vector<stored_item> expected{{"first", "item", "root"}};
    expected.insert(expected.end(), c.added.begin(), c.added.end());
    // A refusal must exit with 1, name the file, line and reason, say that nothing was added and
    // leave the stored bytes equal to before.
    if (c.added.empty()) {
      EXPECT_EQ(result.exit_code, 1);
      EXPECT_NE(result.err.find(c.refusal), std::string::npos) << result.err;
      EXPECT_NE(result.err.find("nothing was added"), std::string::npos) << result.err;
      EXPECT_EQ(dir.read("case" + std::to_string(n) + "/elements.bin"), before);
    } else {
      EXPECT_EQ(result.exit_code, 0) << result.err;
    }
    std::vector<stored_item> stored = elements(data);
    // Both lists are sorted by question, since the order in which items are stored is not under
    // test.
    std::sort(stored.begin(), stored.end(), [](auto& x, auto& y) { return x.q < y.q; });
    std::sort(expected.begin(), expected.end(), [](auto& x, auto& y) { return x.q < y.q; });
    EXPECT_EQ(stored, expected);
  }
}

// lang/pl/verbs creates three categories under root; lang/de reuses lang and adds only de, for
// five in all. "--" lets -sein- be read as a text rather than an option.
TEST_F(add_test, ACategoryPathCreatesWhatIsMissingAndReusesTheRest) {
  // The data directory too: the first items start it.
  const std::string data = dir.file("new/db/");
  ASSERT_EQ(add(data, "--grade 5 --category lang/pl/verbs być 'to be'").exit_code, 0);
  const run_result second = add(data, "--grade 0 --category lang/de -- -sein- 'to be'");
  ASSERT_EQ(second.exit_code, 0) << second.err;
  EXPECT_EQ(second.out, "Added to learning: 1.\n");
  const nlohmann::json database = dump(data);
  ASSERT_EQ(database["categories"].size(), 5u);  // root, lang, pl, verbs, de
  std::vector<stored_item> stored = elements(data);
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_NE(std::find(stored.begin(), stored.end(), stored_item{"być", "to be", "lang/pl/verbs"}),
            stored.end());
  EXPECT_NE(std::find(stored.begin(), stored.end(), stored_item{"-sein-", "to be", "lang/de"}),
            stored.end());
  for (const auto& e : database["elements"]) {
    EXPECT_EQ(e["rp"], 0);
    // --grade sets gr, while rp stays 0 for newly added items.
    EXPECT_EQ(e["gr"], e["q"] == "być" ? 5 : 0);
  }
}

// With --queue, or with no --grade, items go to queue.txt as nested category tags, and texts that
// are already queued are counted but not written again.
TEST_F(add_test, TheQueueTakesItemsOnceAndLeavesLearningAlone) {
  const std::string data = data_dir("db");
  const run_result first = add(data, "--queue --category a/b 'dom' 'house'");
  ASSERT_EQ(first.exit_code, 0) << first.err;
  EXPECT_EQ(first.out, "Added to the queue: 1.\n");
  // Without --grade items wait in the queue as well; the same texts once.
  const run_result again = add(data, "--category a/b 'dom' 'house'");
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out, "Added to the queue: 0.\nQueued already: 1.\n");
  const std::string queue = dir.read("db/queue.txt");
  EXPECT_NE(
      queue.find("<category name=\"a\">\n\n<category name=\"b\">\n\n<q>dom</q>\n<a>house</a>"),
      std::string::npos)
      << queue;
  EXPECT_EQ(queue.find("<q>dom</q>"), queue.rfind("<q>dom</q>"));
  EXPECT_TRUE(elements(data).empty());
  EXPECT_NE(run("status --data " + data).out.find("queue: 1\n"), std::string::npos);
}

// Malformed command lines exit with 2 and print the usage, for example a grade outside 0 to 5,
// --grade with --queue, or --tsv together with texts. Bad input, such as an empty question or a
// missing file, exits with 1. No case creates elements.bin.
TEST_F(add_test, WrongUsageExitsTwoAndTouchesNothing) {
  const std::string data = data_dir("db");
  for (const char* args : {"", "q", "q a extra", "--grade 6 q a", "--grade x q a",
                           "--grade 3 --queue q a", "--tsv f q a", "--bogus q a", "--category"}) {
    SCOPED_TRACE(args);
    const run_result result = add(data, args);
    EXPECT_EQ(result.exit_code, 2);
    EXPECT_NE(result.err.find("usage: mnemara add"), std::string::npos) << result.err;
  }
  EXPECT_EQ(add(data, "'' answer").exit_code, 1);
  EXPECT_EQ(add(data, "--tsv " + dir.file("missing.tsv")).exit_code, 1);
  EXPECT_FALSE(std::filesystem::exists(data + "elements.bin"));
}

}  // namespace
}  // namespace mnemara
