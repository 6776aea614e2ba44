/*
 * Exercises the reader and writer of queue.txt, the text file of items waiting for introduction
 * into learning. read_queue_file turns <q>, <a> and nested <category> lines into entries on the
 * global db.queue_list, finding or creating categories by name. save_queue writes the queue back
 * behind a fixed header, grouped as the category tree nests, going through queue.tmp. The
 * fixture's read helper writes bytes to queue.txt and returns the reader's count, and queued
 * flattens the list into path, question and answer tuples so results compare as plain values.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/queue.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using namespace std::string_literals;

// Category path ("lang/verbs"), question, answer.
using item = std::tuple<std::string, std::string, std::string>;

class queue_file_test : public testing::database_fixture {
 protected:
  // remember_taken copies entries onto db.taken_list; this releases those copies after each test.
  ~queue_file_test() override { free_taken_list(); }

  // Items outside any block go to default_category. With check_dups set, items already known are
  // dropped, and the return value counts only the items added.
  int read(const std::string& bytes, std::uint16_t default_category = 0, bool check_dups = false) {
    dir.write("queue.txt", bytes);
    return read_queue_file(dir.file("queue.txt"), default_category, check_dups);
  }

  // Prepends parent names until is_root_category holds, so verbs under lang gives "lang/verbs".
  // The walk relies on every parent chain ending at a root.
  static std::string path_of(int c) {
    std::string path = db.category_table[static_cast<std::size_t>(c)]->name;
    while (!is_root_category(c)) {
      c = db.category_table[static_cast<std::size_t>(c)]->parent;
      path = db.category_table[static_cast<std::size_t>(c)]->name + "/" + path;
    }
    return path;
  }

  static std::vector<item> queued() {
    std::vector<item> items;
    for (const queue_entry* e = db.queue_list; e; e = e->next)
      items.emplace_back(path_of(e->ctgr), e->q.str(), e->a.str());
    return items;
  }

  // Appends a hand-built entry with any category number, including one outside the table, and
  // returns what queue_append returns.
  static queue_entry* queue(const std::string& q, const std::string& a, int ctgr) {
    auto* e = new queue_entry{};
    e->q = q;
    e->a = a;
    e->ctgr = static_cast<std::uint16_t>(ctgr);
    return queue_append(e);
  }
};

TEST_F(queue_file_test, ReadsItemsTheWayTheyAreWritten) {
  struct case_t {
    const char* what;
    std::string bytes;
    std::vector<item> items;
  };
  // A tag counts only at the start of a line. The question and answer tags end their text, and
  // what follows an end tag on the same line is skipped. In the fourth case, dropping \r and \0
  // turns "a\r\r\nb\rc\0" into "a\nbc" and "x</\0a>y" into answer "x". In the seventh case, the
  // </category> between Q and A is skipped while the answer is awaited, so R also lands in c.
  const case_t cases[] = {
      {"byte-order mark, answer on the next line, no final line feed",
       "\xEF\xBB\xBF<q>Hund</q>\n<a>dog</a>",
       {{"root", "Hund", "dog"}}},
      {"multi-line texts keep their line feeds, also of indented lines",
       "<q>one\n\ttwo\nthree</q>\n<a>\nA\n</a>\n",
       {{"root", "one\n\ttwo\nthree", "\nA\n"}}},
      {"indented tags, stray lines and an answer without question are comments",
       "\t<q>no</q>\n <q>no</q>\n<a>orphan</a>\n<q>Q</q>\nstray\n\n<a>A</a>\n",
       {{"root", "Q", "A"}}},
      {"carriage returns and zero bytes are dropped wherever they stand",
       "<category name=c\r\r\n<q>a\r\r\nb\rc\0</q>\r\n<a>x</\0a>y</a>\r\n"s,
       {{"c", "a\nbc", "x"}}},
      {"an answer starts its own line; text after an end tag is skipped",
       "<q>Q</q><a>A</a>\n<a>B</a> tail\n",
       {{"root", "Q", "B"}}},
      {"an item still open at the end is dropped",
       "<q>Q</q>\n<a>A</a>\n<q>open\n<a>x</a>\n",
       {{"root", "Q", "A"}}},
      {"block tags are skipped while an answer is awaited",
       "<category name=\"c\">\n<q>Q</q>\n</category>\n<a>A</a>\n<q>R</q>\n<a>B</a>\n",
       {{"c", "Q", "A"}, {"c", "R", "B"}}},
      {"nested blocks, quoted and bare names; outside them the default again",
       "<category name=\"lang\">\n<category name=verbs>\n<q>go</q>\n<a>gehen</a>\n</category>\n"
       "<q>dog</q>\n<a>Hund</a>\n</category>\n<q>out</q>\n<a>side</a>\n",
       {{"lang/verbs", "go", "gehen"}, {"lang", "dog", "Hund"}, {"root", "out", "side"}}},
      {"a name ends at a quote, else at '>', else at the line end",
       "<category name=\"x>y\" a>\n<q>1</q>\n<a>1</a>\n</category>\n"
       "<category name=no end\n<q>2</q>\n<a>2</a>\n",
       {{"x>y", "1", "1"}, {"no end", "2", "2"}}},
      {"binary bytes", "\x00\xFF<\x01\n<q\n\x7F</q>\n"s, {}},
  };
  // Each case starts from an empty queue; the returned count, the list and queue_count must all
  // agree.
  for (const case_t& c : cases) {
    free_queue();
    EXPECT_EQ(read(c.bytes), static_cast<int>(c.items.size())) << c.what;
    EXPECT_EQ(queued(), c.items) << c.what;
    EXPECT_EQ(queue_count(), c.items.size()) << c.what;
  }
  // None of these inputs produces a warning.
  EXPECT_EQ(log_text(), "");
}

TEST_F(queue_file_test, ItemsOutsideBlocksGoToTheDefaultCategory) {
  const int other = add_category("other", no_parent);
  // A block naming "root" reuses the existing root category instead of creating another one.
  EXPECT_EQ(read("<q>1</q>\n<a>1</a>\n<category name=\"root\">\n<q>2</q>\n<a>2</a>\n",
                 static_cast<std::uint16_t>(other)),
            2);
  EXPECT_EQ(queued(), (std::vector<item>{{"other", "1", "1"}, {"root", "2", "2"}}));
}

TEST_F(queue_file_test, ExcessiveClosingTagIsLoggedAndIgnored) {
  // Both the </category> before any block and the one after the block has closed are logged and
  // ignored.
  EXPECT_EQ(read("</category>\n<category name=c>\n</category>\n</category>\n<q>Q</q>\n<a>A</a>\n"),
            1);
  EXPECT_EQ(queued(), (std::vector<item>{{"root", "Q", "A"}}));
  EXPECT_EQ(log_text(),
            "WARNING: excessive </category> tag detected.\n"
            "WARNING: excessive </category> tag detected.\n");
}

// Seventy nested blocks give 71 categories: root plus d1 to d70. d1 is a root, and d63 has 62
// slashes in its path. d70 hangs directly under d63, and the seventy-first closing tag is logged
// as excessive. After all the closes, "top" falls back to the default category 0.
TEST_F(queue_file_test, BlocksDeeperThan63LevelsHangUnderThe63rd) {
  std::string bytes;
  for (int level = 1; level <= 70; ++level)
    bytes += "<category name=d" + std::to_string(level) + ">\n";
  bytes += "<q>deep</q>\n<a>A</a>\n";
  for (int level = 1; level <= 71; ++level) bytes += "</category>\n";
  bytes += "<q>top</q>\n<a>A</a>\n";
  ASSERT_EQ(read(bytes), 2);

  EXPECT_EQ(category_count(), 71);
  const int deepest = db.queue_list->ctgr;
  const int level63 = db.category_table[static_cast<std::size_t>(deepest)]->parent;
  EXPECT_EQ(db.category_table[static_cast<std::size_t>(deepest)]->name, "d70");
  EXPECT_EQ(db.category_table[static_cast<std::size_t>(level63)]->name, "d63");
  const std::string path = path_of(level63);
  EXPECT_EQ(std::count(path.begin(), path.end(), '/'), 62) << "d1 (a root) to d63";
  EXPECT_EQ(db.queue_list->next->ctgr, 0);
  EXPECT_NE(log_text().find("excessive </category>"), std::string::npos);
}

TEST_F(queue_file_test, LongLinesAreReadInPiecesAndTextsCut) {
  const std::string x8191(8191, 'x');
  struct case_t {
    const char* what;
    std::string bytes;
    std::vector<std::size_t> question_sizes;
  };
  // Texts and line pieces stop at 8191 bytes. In the third case, the second piece of the comment
  // line begins with <q> and so yields question "Q". In the fourth case, "<q>" plus 8186 bytes
  // puts the cut inside "</q>", yet that tag still ends the question. 100000 '<' bytes with no
  // line feed yield nothing.
  const case_t cases[] = {
      {"a question on one line of 10,000 bytes keeps 8,191",
       "<q>" + std::string(10000, 'x') + "</q>\n<a>A</a>\n",
       {8191}},
      {"a question over many lines keeps 8,191",
       "<q>" + std::string(5000, 'x') + "\n" + std::string(5000, 'x') + "\n" +
           std::string(5000, 'x') + "</q>\n<a>A</a>\n",
       {8191}},
      {"the second piece of a long comment line is a line of its own",
       x8191 + "<q>Q</q>\n<a>A</a>\n",
       {1}},
      {"an end tag across the cut still ends the text",
       "<q>" + std::string(8186, 'x') + "</q>\n<a>A</a>\n<q>Q</q>\n<a>B</a>\n",
       {8186, 1}},
      {"a file of one line without line feed", std::string(100000, '<'), {}},
  };
  for (const case_t& c : cases) {
    free_queue();
    read(c.bytes);
    std::vector<std::size_t> sizes;
    for (const queue_entry* e = db.queue_list; e; e = e->next) sizes.push_back(e->q.size());
    EXPECT_EQ(sizes, c.question_sizes) << c.what;
  }
  free_queue();
  // "<a>" plus 8187 bytes is 8190 bytes, so the piece ends after the '<' of "</a>". The split end
  // tag is still found, and the answer keeps its 8187 bytes.
  const std::string answer_across_cut = "<q>Q</q>\n<a>" + std::string(8187, 'y') + "</a>\n";
  ASSERT_EQ(read(answer_across_cut + "<q>R</q>\n<a>B</a>\n"), 2);
  EXPECT_EQ(db.queue_list->a.size(), 8187u);
}

TEST_F(queue_file_test, RereadingAddsOnlyNewItems) {
  const std::string file =
      "<q>A</q>\n<a>1</a>\n"
      "<q>A</q>\n<a>1</a>\n"
      "<category name=c>\n"
      "<q>A</q>\n<a>1</a>\n"
      "<q>B</q>\n<a>2</a>\n"
      "<q>C</q>\n<a>3</a>\n"
      "</category>\n";
  // Without a check, the file gives five items: A twice in root, then A, B and C in c.
  EXPECT_EQ(read(file), 5) << "at open nothing is checked";
  free_queue();
  // With the check, the second A in root is dropped, and rereading the same file then adds
  // nothing.
  EXPECT_EQ(read(file, 0, true), 4) << "a repeat in the same category is dropped";
  EXPECT_EQ(read(file, 0, true), 0);

  // B is introduced (taken) and C learnt since the last read.
  queue_entry* b = db.queue_list->next->next;
  ASSERT_EQ(b->q, "B");
  // The taken copy of B and the element made from C still count as known, so neither returns to
  // the queue.
  remember_taken(b);
  queue_entry* c = queue_remove(b);
  add_element(1, c->ctgr, "C")->a = "3";
  queue_remove(c);
  ASSERT_EQ(queue_count(), 2u);
  EXPECT_EQ(read(file, 0, true), 0);
  // C in root and B with a different answer do not match anything known, so both are added.
  EXPECT_EQ(read(file + "<q>C</q>\n<a>3</a>\n<q>B</q>\n<a>2!</a>\n", 0, true), 2)
      << "same texts in another category, or other texts, are new";
  EXPECT_EQ(queued(),
            (std::vector<item>{
                {"root", "A", "1"}, {"c", "A", "1"}, {"root", "C", "3"}, {"root", "B", "2!"}}));
}

TEST_F(queue_file_test, MissingFileAddsNothing) {
  // A missing file adds nothing and logs nothing, whether read directly or through load_queue.
  EXPECT_EQ(read_queue_file(dir.file("none.txt"), 0, true), 0);
  EXPECT_EQ(load_queue(), 0);
  EXPECT_EQ(log_text(), "");
}

TEST_F(queue_file_test, SaveWritesTheHeaderAndBlocksNestedLikeTheTree) {
  const int sub0 = add_category("sub0", 0);
  const int lang = add_category("lang", no_parent);
  const int verbs = add_category("verbs", lang);
  add_category("empty", no_parent);
  queue("v1", "a\nb", verbs);
  queue("r1", "x", 0);
  queue("s1", "y", sub0);
  // Category 9 lies beyond the five that exist, so this entry is logged and written under root.
  queue("lost", "z", 9);
  queue("v2", "", verbs);
  // Blocks nest as the tree does. Sub-blocks come before a category's own items, entries keep
  // queue order within their category, and "empty" has no block because it holds no items.
  ASSERT_EQ(save_queue(), 0);

  EXPECT_EQ(dir.read("queue.txt"),
            "queue.txt\nHere are items (if any) that are waiting for introduction into learning "
            "process.\nLines that don't begin with <q>, <a> or <category\nare ignored (unless a "
            "tag is already opened).\nMnemara DELETES element taken from this file (so it goes to "
            "the learning process only once).\nFormat:\n\t<q>Question?</q>\n\t<a>An "
            "answer!</a>\n\n\t<q>questions\n\tand answers</q>\n\t<a>can\n\tbe\n\tmulti-line</"
            "a>\n\n\t<category name=\"blah\">\n\titem(s) here\n\t</category>\n\nItems without "
            "category go into default category (i.e. the first category that is listed in any "
            "dialog with categories).\nThis file should be saved using UTF-8 encoding.\n\n"
            "<category name=\"root\">\n\n"
            "<category name=\"sub0\">\n\n<q>s1</q>\n<a>y</a>\n\n</category>\n\n"
            "<q>r1</q>\n<a>x</a>\n\n<q>lost</q>\n<a>z</a>\n\n"
            "</category>\n\n"
            "<category name=\"lang\">\n\n"
            "<category name=\"verbs\">\n\n<q>v1</q>\n<a>a\nb</a>\n\n<q>v2</q>\n<a></a>\n\n"
            "</category>\n\n"
            "</category>\n\n");
  EXPECT_EQ(log_text(),
            "Element in queue has invalid category, moving it to first main category "
            "(elq->ctgr=9, Categories=5)\n");
  EXPECT_FALSE(dir.exists("queue.tmp"));
}

// The header's example is indented so that the reader skips it; a person
// who copies it out of its indent gets exactly the items it shows.
TEST_F(queue_file_test, TheHeadersExampleReadsAsTheItemsItShows) {
  // Saving an empty queue still writes the full header.
  ASSERT_EQ(save_queue(), 0);
  const std::string file = dir.read("queue.txt");
  const std::size_t from = file.find("Format:\n");
  const std::size_t to = file.find("\nItems without category");
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  std::string example;
  // Adding 8 skips "Format:\n"; each line then loses one leading tab, the indent that makes the
  // reader ignore the example.
  std::istringstream lines(file.substr(from + 8, to - from - 8));
  for (std::string line; std::getline(lines, line);)
    example += (line.starts_with('\t') ? line.substr(1) : line) + "\n";
  EXPECT_EQ(read(example), 2);
  EXPECT_EQ(queued(),
            (std::vector<item>{{"root", "Question?", "An answer!"},
                               {"root", "questions\nand answers", "can\nbe\nmulti-line"}}));
}

TEST_F(queue_file_test, SavedQueueReadsBackUnchanged) {
  const int lang = add_category("lang", no_parent);
  const int verbs = add_category("verbs", lang);
  const int irregular = add_category("irregular \xC5\xBC", verbs);
  const std::string long_line(8186, 'l');
  queue("być", "to be", irregular);
  queue("one\ntwo\n", "\n", verbs);
  queue("<a>inside\n<a>the question", "says </q>", lang);
  queue("ends </a> early?", "no", 0);
  // The answer is 8186 + 1 + 4 = 8191 bytes, exactly the length limit, and 8186 bytes of text plus
  // "<q>" puts the cut inside the end tag.
  queue(long_line, long_line + "\n" + long_line.substr(0, 4), 0);
  queue(std::string(8190, 'm'), "", lang);
  queue("", "empty question", irregular);
  // Both sides are sorted because the save regroups entries by category, so the reloaded order can
  // differ from the queued one.
  const std::vector<item> before = [] {
    auto items = queued();
    std::sort(items.begin(), items.end());
    return items;
  }();
  ASSERT_EQ(save_queue(), 0);

  EXPECT_EQ(load_queue(), static_cast<int>(before.size()));
  auto after = queued();
  std::sort(after.begin(), after.end());
  EXPECT_EQ(after, before);
  // Reloading matches categories by name, including the UTF-8 one, so no category is added.
  EXPECT_EQ(category_count(), 4) << "every category found again by name";

  // Saved again unchanged, the file is left as it is (an editor may have it open).
  struct stat before_save {};
  ASSERT_EQ(::stat(dir.file("queue.txt").c_str(), &before_save), 0);
  ASSERT_EQ(save_queue(), 0);
  struct stat after_save {};
  ASSERT_EQ(::stat(dir.file("queue.txt").c_str(), &after_save), 0);
  // Saving content that has not changed leaves the file untouched and the inode unchanged. Adding
  // an item makes the next save replace the file, which gives a new inode.
  EXPECT_EQ(after_save.st_ino, before_save.st_ino);
  EXPECT_FALSE(dir.exists("queue.tmp"));
  queue("one more", "item", 0);
  ASSERT_EQ(save_queue(), 0);
  ASSERT_EQ(::stat(dir.file("queue.txt").c_str(), &after_save), 0);
  EXPECT_NE(after_save.st_ino, before_save.st_ino);
}

TEST_F(queue_file_test, FailedSavesLeaveTheOldFile) {
  queue("kept", "A", 0);
  ASSERT_EQ(save_queue(), 0);
  const std::string previous = dir.read("queue.txt");
  queue("new", "B", 0);

  // A full disk.
  ASSERT_EQ(symlink("/dev/full", dir.file("queue.tmp").c_str()), 0);
  EXPECT_EQ(save_queue(), 1);
  EXPECT_EQ(dir.read("queue.txt"), previous);
  EXPECT_FALSE(dir.exists("queue.tmp"));
  EXPECT_NE(log_text().find("ERROR: save_queue(): cannot write"), std::string::npos);

  // The temporary file cannot be created.
  log.clear();
  std::filesystem::create_directory(dir.file("queue.tmp"));
  EXPECT_EQ(save_queue(), 1);
  EXPECT_EQ(dir.read("queue.txt"), previous);
  EXPECT_EQ(log_text(), "ERROR: can't open queue.txt file for writing.\n");
  std::filesystem::remove(dir.file("queue.tmp"));

  // The rename fails: queue.txt became a directory that is not empty.
  log.clear();
  std::filesystem::remove(dir.file("queue.txt"));
  // A non-empty directory named queue.txt makes the rename fail; the error names both paths and
  // the directory is left in place.
  std::filesystem::create_directories(dir.file("queue.txt/inside"));
  EXPECT_EQ(save_queue(), 1);
  EXPECT_EQ(log_text(), "save_queue(): ERROR: cannot rename \"" + dir.file("queue.tmp") +
                            "\" to \"" + dir.file("queue.txt") + "\"\n");
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("queue.txt/inside")));
}

}  // namespace
}  // namespace mnemara
