// mnemara import as a black box, on packages made in the test: what becomes
// an element with its schedule, what waits in the queue and under which
// category, the media files, and the files it refuses without a change.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/import/package_builder.h"
#include "tests/support/temp_dir.h"

namespace mnemara {
namespace {

using testing::fixture_package;
using testing::run_result;

// Seconds in a day. Package and database times are in seconds, while review log times are in
// milliseconds, hence the "* 1000" below.
constexpr std::int64_t day = 86400;

// The current Unix time in seconds. Packages are dated relative to it, so expected day numbers and
// intervals hold on whatever day the test runs.
std::int64_t now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// An item as the tests compare it: question, answer and category path. It is read either from the
// dumped database or from queue.txt.
struct stored_item {
  std::string q;
  std::string a;
  std::string category;  // its path, "/" between names
  bool operator==(const stored_item&) const = default;
  // Ordering uses the question alone. Sorting makes lists comparable whatever order they were
  // stored in, but items that share a question must then be equal in full for two sorted lists to
  // compare the same.
  bool operator<(const stored_item& other) const { return q < other.q; }
};

// The googletest hook for printing a stored_item in failure messages, instead of its raw bytes.
void PrintTo(const stored_item& item, std::ostream* os) {
  *os << "{" << item.q << " | " << item.a << " | " << item.category << "}";
}

// Runs the command line against folders inside the fixture's temporary dir, and reads the results
// back through the base's dump and path_of.
class import_test : public testing::cli_fixture {
 protected:
  // Returns the folder's path with a trailing "/". import passes it to --data, and queued appends
  // "queue.txt" to it directly.
  std::string data_dir(const std::string& name) {
    const std::string path = dir.file(name) + "/";
    std::filesystem::create_directories(path);
    return path;
  }

  // args is pasted in unquoted, so it can carry options such as --category before the file, or be
  // empty. environment sets variables such as LANG for that one run.
  run_result import(const std::string& data, const std::string& args,
                    const std::string& environment = "") {
    return run("import --data " + data + " " + args, environment);
  }

  // Items with a schedule come from the dump's "elements". Each one's "ctgr" index is turned into
  // a path through the "categories" list. The result is sorted by question.
  std::vector<stored_item> elements(const std::string& data) {
    const nlohmann::json database = dump(data);
    std::vector<stored_item> items;
    for (const auto& e : database["elements"])
      items.push_back({e["q"], e["a"], path_of(database["categories"], e["ctgr"])});
    std::sort(items.begin(), items.end());
    return items;
  }

  // The one-line items of queue.txt with the path of their category blocks.
  std::vector<stored_item> queued(const std::string& data) {
    // Each "<a>" line closes an item, which pairs the latest "<q>" with the category blocks open
    // at that moment.
    std::vector<stored_item> items;
    // A stack of the names of the open category blocks: a nested block pushes and its closing line
    // pops.
    std::vector<std::string> blocks;
    // data is an absolute path under dir, so cutting off dir.path()'s length leaves the name that
    // dir.read expects.
    std::istringstream lines(dir.read(data.substr(dir.path().size()) + "queue.txt"));
    std::string question;
    for (std::string line; std::getline(lines, line);) {
      if (line.starts_with("<category name=\"")) {
        // 16 is the length of `<category name="`; the name runs to the next quote, so `<category
        // name="Nouns">` gives "Nouns".
        blocks.push_back(line.substr(16, line.find('"', 16) - 16));
      } else if (line == "</category>") {
        blocks.pop_back();
      } else if (line.starts_with("<q>")) {
        // Takes a one-line question without its "<q>" and "</q>" (3 + 4 = 7 characters).
        question = line.substr(3, line.size() - 7);
      } else if (line.starts_with("<a>")) {
        // Answers can span lines ("house\nbuilding"), so lines are appended, rejoined with "\n",
        // until one ends in "</a>" or the file ends.
        for (std::string more; !line.ends_with("</a>") && std::getline(lines, more);)
          line += "\n" + more;
        std::string path;
        // Outer blocks come first: blocks Polish then Nouns give "Polish/Nouns".
        for (const std::string& b : blocks) path += (path.empty() ? "" : "/") + b;
        items.push_back({question, line.substr(3, line.size() - 7), path});
      }
    }
    std::sort(items.begin(), items.end());
    return items;
  }
};

// Five notes in three decks: new, reviewed, suspended, in learning, and one
// with two cards, each in a deck of its own; a deck that holds no card, and
// the default deck unused.
fixture_package polish_package() {
  // One moment for every date in the package, so that offsets such as t + 600 and t - 40 * day
  // agree with each other.
  const std::int64_t t = now();
  fixture_package p;
  // Dates the collection 100 days back, which makes today its day 100. Due day 105 is then five
  // days ahead, 103 three days ahead and 90 ten days past.
  p.created = t - 100 * day;  // today is its day 100
  // Note type 2 gives the "pies" note, whose third field is 2, a front card (ord 0) and a reverse
  // card (ord 1).
  p.notetypes[2] = testing::reversed_type();
  // "::" separates levels, so decks 10 and 11 share the category Polish. Default and Empty hold no
  // card and get no category.
  p.decks = {{1, "Default"}, {10, "Polish::Nouns"}, {11, "Polish::Verbs"}, {12, "Empty"}};
  // Ids are in milliseconds and fields are split by 0x1f. Markup in the fields is converted, for
  // example "<br>" and "<div>" to newlines.
  p.notes = {{1600000000000, "<b>dom</b>\x1fhouse<br>building"},
             {1600000001000,
              "kot\x1f"
              "cat<div>a pet</div>"},
             {1600000002000, "biegać\x1frun"},
             {1600000003000,
              "pies\x1f"
              "dog",
              2},
             {1600000004000,
              "ryba\x1f"
              "fish"}};
  // Cards in order: dom new; kot under review, due day 105; biegać suspended; pies front new in
  // Verbs; pies reverse under review in Nouns; ryba learning, due ten minutes from now. Cards with
  // no schedule, and the suspended one, go to the queue, and the rest become elements.
  p.cards = {
      {.note = 1600000000000, .deck = 10},
      {.note = 1600000001000, .deck = 10, .type = 2, .queue = 2, .due = 105, .ivl = 12, .reps = 9},
      {.note = 1600000002000, .deck = 11, .type = 2, .queue = -1, .due = 90, .ivl = 30},
      {.note = 1600000003000, .deck = 11, .ord = 0},
      {.note = 1600000003000,
       .deck = 10,
       .ord = 1,
       .type = 2,
       .queue = 2,
       .due = 103,
       .ivl = 6,
       .reps = 4},
      {.note = 1600000004000,
       .deck = 11,
       .type = 1,
       .queue = 1,
       .due = t + 600,
       .ivl = 0,
       .reps = 1}};
  // Logs are keyed by the card's place in p.cards, so this one is kot's. It holds one learning
  // answer, two review answers and a final entry with ease 0. The expected rp of 2 and gr of 5
  // come from this log rather than from the card's reps of 9.
  p.reviews[1] = {{.time_ms = (t - 40 * day) * 1000, .ease = 3, .last_ivl = 0, .type = 0},
                  {.time_ms = (t - 19 * day) * 1000, .ease = 3, .last_ivl = 4, .type = 1},
                  {.time_ms = (t - 7 * day) * 1000, .ease = 4, .last_ivl = 9, .type = 1},
                  {.time_ms = (t - 6 * day) * 1000, .ease = 0, .last_ivl = 12, .type = 4}};
  // The learning card ryba's only entry is an Again (ease 1) a minute ago. Its expected values are
  // gr 1 and rp 0.
  p.reviews[5] = {{.time_ms = (t - 60) * 1000, .ease = 1, .last_ivl = -600, .type = 0}};
  return p;
}

TEST_F(import_test, CardsBecomeItemsInTheirDecksWithTheirSchedule) {
  write_package(polish_package(), dir.file("polish.apkg"));
  const std::string data = data_dir("db");
  const run_result result = import(data, dir.file("polish.apkg"));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Six items from five notes, because "pies" has two cards.
  EXPECT_EQ(result.out,
            "Imported 6 items (3 to the queue, 3 with their schedule), 0 media files.\n");
  // "dog" is the reverse card of "pies", placed under Polish/Nouns: each card's own deck decides
  // its category, not its note's other card.
  EXPECT_EQ(elements(data), (std::vector<stored_item>{{"dog", "pies", "Polish/Nouns"},
                                                      {"kot", "cat\na pet", "Polish/Nouns"},
                                                      {"ryba", "fish", "Polish/Verbs"}}));
  // The queue keeps the first field's "<b>" as item markup, and the answer's "<br>" becomes a
  // newline.
  EXPECT_EQ(queued(data),
            (std::vector<stored_item>{{"<b>dom</b>", "house\nbuilding", "Polish/Nouns"},
                                      {"biegać", "run", "Polish/Verbs"},
                                      {"pies", "dog", "Polish/Verbs"}}));
  const nlohmann::json database = dump(data);
  std::vector<std::string> categories;
  // Categories are listed by index. Index 0 is the root, and parents come before their children.
  for (std::size_t i = 0; i < database["categories"].size(); ++i)
    categories.push_back(path_of(database["categories"], static_cast<int>(i)));
  EXPECT_EQ(categories,
            (std::vector<std::string>{"root", "Polish", "Polish/Nouns", "Polish/Verbs"}));
  // A new database: today is its day 0.
  for (const auto& e : database["elements"]) {
    SCOPED_TRACE(e["q"].get<std::string>());
    if (e["q"] == "kot") {
      // Due day 105 minus package day 100 gives 5 days from now, put on the new database's day 0.
      EXPECT_EQ(e["tm_t_rpt"], 5);
      EXPECT_EQ(e["stm_t_rpt"], 5);
      EXPECT_EQ(e["ivl"], 12);
      EXPECT_EQ(e["l_ivl"], 9);
      EXPECT_EQ(e["rl_l_ivl"], 12);
      EXPECT_EQ(e["rp"], 2);
      EXPECT_EQ(e["gr"], 5);
      // The note's millisecond id divided by 1000.
      EXPECT_EQ(e["id"], 1600000001);
    } else if (e["q"] == "dog") {  // the reverse card, studied without a review log
      // Day 103 minus day 100. With no log, rp is the card's reps of 4.
      EXPECT_EQ(e["tm_t_rpt"], 3);
      EXPECT_EQ(e["ivl"], 6);
      EXPECT_EQ(e["rp"], 4);
      EXPECT_EQ(e["gr"], 4);
    } else {  // a learning step due in ten minutes, after Again
      // Due ten minutes from now, so it is due today (0) with no interval yet.
      EXPECT_EQ(e["tm_t_rpt"], 0);
      EXPECT_EQ(e["ivl"], 0);
      EXPECT_EQ(e["rp"], 0);
      EXPECT_EQ(e["gr"], 1);
    }
  }

  // The second time, the same items are there already.
  const std::string before = dir.read("db/elements.bin");
  const run_result again = import(data, dir.file("polish.apkg"));
  ASSERT_EQ(again.exit_code, 0) << again.err;
  EXPECT_EQ(again.out,
            "Imported 0 items (0 to the queue, 0 with their schedule), 0 media files.\n");
  EXPECT_EQ(dir.read("db/elements.bin"), before);
  // The queue is not appended to a second time.
  EXPECT_EQ(queued(data).size(), 3u);

  const std::string under = data_dir("under");
  // The name is quoted so that it stays one argument with its space. The deck paths are nested
  // under it.
  ASSERT_EQ(import(under, "--category 'From Anki' " + dir.file("polish.apkg")).exit_code, 0);
  // [0] is "dog" and, in the queue, [1] is "biegać", since "<" sorts before letters.
  EXPECT_EQ(elements(under)[0].category, "From Anki/Polish/Nouns");
  EXPECT_EQ(queued(under)[1].category, "From Anki/Polish/Verbs");
}

// One collection written in each layout imports to the same database: the
// current one's tables, protobuf blobs, 0x1f deck levels, compressed media
// and config rows read as the older JSON columns do, and its placeholder
// collection.anki2 is never read.
TEST_F(import_test, TheSameCollectionInEveryLayoutGivesTheSameItems) {
  fixture_package p = polish_package();
  // A third level under an existing path, to check nesting below Polish/Nouns.
  p.decks[13] = "Polish::Nouns::Animals";
  // A note made only of media references: a picture in front and a sound behind.
  p.notes.push_back({1600000005000, "<img src=\"kot.png\">\x1f[sound:miau.mp3]"});
  p.cards.push_back({.note = 1600000005000, .deck = 13});
  // The picture is 5000 bytes so its content can be compared in full after the copy in each
  // layout.
  p.media = {{"kot.png", std::string(5000, 'k')}, {"miau.mp3", "miau"}};
  // The current layout stores this in config rows, and the older ones in a JSON column; all must
  // read alike.
  p.conf = R"({"schedVer": 2, "rollover": 2})";
  // Everything one import leaves behind: its summary, the elements, the queue, a copied media file
  // and imported.tsv.
  struct imported {
    std::string out;
    nlohmann::json elements;
    std::vector<stored_item> queue;
    std::string picture;
    std::string cards;
    bool operator==(const imported&) const = default;
  };
  std::vector<imported> results;
  for (const auto layout : {testing::package_layout::anki2, testing::package_layout::anki21,
                            testing::package_layout::current}) {
    // Each layout gets its own package and data folder, named by its enumerator's number.
    const std::string name = "layout" + std::to_string(static_cast<int>(layout));
    SCOPED_TRACE(name);
    p.layout = layout;
    write_package(p, dir.file(name + ".apkg"));
    const std::string data = data_dir(name);
    const run_result result = import(data, dir.file(name + ".apkg"));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // No layout may need a warning to be read.
    EXPECT_EQ(result.err, "");
    results.push_back({result.out, dump(data)["elements"], queued(data),
                       dir.read(name + "/media/kot.png"), dir.read(name + "/imported.tsv")});
  }
  // Seven items, because the picture note's new card joins the queue, and both media files are
  // copied.
  EXPECT_EQ(results[0].out,
            "Imported 7 items (4 to the queue, 3 with their schedule), 2 media files.\n");
  EXPECT_EQ(results[0].elements.size(), 3u);
  const stored_item picture{"<img>media/kot.png</img>", "<snd>media/miau.mp3</snd>",
                            "Polish/Nouns/Animals"};
  // Both references resolve to copied files under media/.
  EXPECT_NE(std::find(results[0].queue.begin(), results[0].queue.end(), picture),
            results[0].queue.end());
  EXPECT_EQ(results[0].picture, std::string(5000, 'k'));
  // Layouts must agree field for field, down to imported.tsv's bytes.
  EXPECT_EQ(results[1], results[0]);
  EXPECT_EQ(results[2], results[0]);
}

// Packages written by the peer's own exporter (tests/import/fixtures): new
// cards only, so everything waits in the queue under its nested deck.
TEST_F(import_test, PackagesFromThePeersExporterArriveWithTheirMarkupAndMedia) {
  const std::string data = data_dir("db");
  // The folder of the ready-made packages, handed in as a macro.
  const std::string fixtures = MNEMARA_IMPORT_FIXTURES;
  const run_result nouns = import(data, fixtures + "/polish_nouns.apkg");
  ASSERT_EQ(nouns.exit_code, 0) << nouns.err;
  // Two media files: the kot.png and kot.mp3 checked below.
  EXPECT_EQ(nouns.out,
            "Imported 5 items (5 to the queue, 0 with their schedule), 2 media files.\n");
  // A second package into the same data folder. Its items are added alongside the first's, under a
  // category of their own.
  const run_result arithmetic = import(data, fixtures + "/arithmetic.apkg");
  ASSERT_EQ(arithmetic.exit_code, 0) << arithmetic.err;
  // Three levels, from the deck name split at its "::".
  const std::string deck = "Języki/Polski/Rzeczowniki";
  // Sorted by bytes, so digits come first, then "<", then ASCII letters, then "Łódź" and "źdźbło"
  // by their UTF-8 bytes.
  EXPECT_EQ(queued(data),
            (std::vector<stored_item>{
                {"2 + 2", "4", "Arithmetic"},
                {"7 × 8", "<s>54</s> 56", "Arithmetic"},
                {"<b>żółw</b>", "turtle\na slow reptile", deck},
                {"gęś", "goose – <u>bird</u>", deck},
                {"kot <img>media/kot.png</img>", "cat <snd>media/kot.mp3</snd>", deck},
                {"Łódź", "boat & city ąą", deck},
                {"źdźbło", "<i>a blade</i> of grass", deck},
            }));
  // The copy has the file's full size of 70 bytes.
  EXPECT_EQ(dir.read("db/media/kot.png").size(), 70u);
  EXPECT_TRUE(std::filesystem::exists(dir.file("db/media/kot.mp3")));
  // Importing the same package again adds no item and copies no file.
  EXPECT_EQ(import(data, fixtures + "/polish_nouns.apkg").out,
            "Imported 0 items (0 to the queue, 0 with their schedule), 0 media files.\n");
}

TEST_F(import_test, MediaAreCopiedUnderNewNamesNeverOverAnotherFile) {
  fixture_package p;
  p.created = now();
  // Note 2 refers to a file one level up, an absolute path and a name inside a subfolder. Note 3
  // refers to a picture the package lacks.
  p.notes = {{1, "<img src=\"cat.jpg\">Kot\x1f[sound:meow.mp3]miau"},
             {2, "zły<img src=\"../evil.jpg\">\x1f<img src=\"/etc/passwd\">[sound:a/b.mp3]x"},
             {3,
              "brak<img src=\"missing.png\">\x1f"
              "b"}};
  p.cards = {{.note = 1}, {.note = 2}, {.note = 3}};
  // The package ships a file under a "../" name too. It must not be written outside the media
  // folder.
  p.media = {{"cat.jpg", "new cat"}, {"meow.mp3", "meow"}, {"../evil.jpg", "evil"}};
  write_package(p, dir.file("media.apkg"));
  const std::string data = data_dir("db");
  std::filesystem::create_directories(data + "media");
  // A file already named cat.jpg, with other content, forces the incoming one onto a new name.
  dir.write("db/media/cat.jpg", "the cat that was here");

  const run_result result = import(data, dir.file("media.apkg"));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Two media files: the renamed cat picture and meow.mp3. The refused and missing ones are not
  // counted.
  EXPECT_EQ(result.out,
            "Imported 3 items (3 to the queue, 0 with their schedule), 2 media files.\n");
  EXPECT_EQ(queued(data),
            (std::vector<stored_item>{
                {"<img>media/cat-2.jpg</img>Kot", "<snd>media/meow.mp3</snd>miau", "Default"},
                {"brak<img>media/missing.png</img>", "b", "Default"},
                {"zły", "x", "Default"}}));
  // The old file is left untouched, and the package's cat.jpg lands at cat-2.jpg with the item
  // pointing to it.
  EXPECT_EQ(dir.read("db/media/cat.jpg"), "the cat that was here");
  EXPECT_EQ(dir.read("db/media/cat-2.jpg"), "new cat");
  EXPECT_EQ(dir.read("db/media/meow.mp3"), "meow");
  EXPECT_FALSE(dir.exists("db/evil.jpg"));
  EXPECT_FALSE(dir.exists("evil.jpg"));
  // One line on stderr for each refused or missing reference, quoting the name.
  for (const char* name : {"\"../evil.jpg\" refused", "\"/etc/passwd\" refused",
                           "\"a/b.mp3\" refused", "\"missing.png\" is not in the package"})
    EXPECT_NE(result.err.find(name), std::string::npos) << name << "\n" << result.err;

  const run_result again = import(data, dir.file("media.apkg"));
  // A second run copies nothing, not even another cat-N.jpg.
  EXPECT_EQ(again.out,
            "Imported 0 items (0 to the queue, 0 with their schedule), 0 media files.\n");
  // cat.jpg, cat-2.jpg and meow.mp3 only.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data + "media"),
                          std::filesystem::directory_iterator()),
            3);

  // An entry named as a path is unpacked under a name of our own; a field
  // too long for an item passes its note over.
  fixture_package hostile;
  hostile.created = now();
  hostile.notes = {{7,
                    "<img src=\"ok.png\">\x1f"
                    "a"},
                   {8, std::string(9000, 'x') + "\x1f"
                                                "b"}};
  hostile.cards = {{.note = 7}, {.note = 8}};
  hostile.first_card = 5000;
  // Zipped by hand so that an entry can be named as a path. The media list maps that entry to the
  // name ok.png.
  testing::write_zip(dir.file("hostile.apkg"),
                     {{"collection.anki2", testing::collection_bytes(hostile, dir.file("h.db"))},
                      {"../../escaped", "png bytes"},
                      {"media", R"({"../../escaped": "ok.png"})"}});
  const run_result odd = import(data, dir.file("hostile.apkg"));
  ASSERT_EQ(odd.exit_code, 0) << odd.err;
  // Only note 7 becomes an item. Note 8's 9000-byte field is over the limit, so the whole note is
  // passed over.
  EXPECT_EQ(odd.out, "Imported 1 items (1 to the queue, 0 with their schedule), 1 media files.\n");
  // The entry's bytes are saved under the listed name, inside the media folder.
  EXPECT_EQ(dir.read("db/media/ok.png"), "png bytes");
  EXPECT_NE(odd.err.find("note 8: a text is longer than 8190 bytes"), std::string::npos) << odd.err;
}

// The first scheduler's learning steps had three buttons (Again, Good,
// Easy); its reviews, and every answer of the later ones, four.
TEST_F(import_test, AnswersAreGradedByTheButtonsOfTheCollectionsScheduler) {
  // For one answer: the review type, the button pressed (ease), and the grade expected under each
  // scheduler.
  struct grade_case {
    int type;  // of the review: 0 learning, 1 review, 2 relearning
    int ease;
    int first_scheduler;
    int later_scheduler;
  };
  // With ease 2 in learning, the three-button scheduler means Good, so grade 4, and the
  // four-button one means Hard, so grade 3. Reviews read ease 2 as 3 under both.
  const std::vector<grade_case> cases = {
      {0, 1, 1, 1}, {0, 2, 4, 3}, {0, 3, 5, 4}, {2, 2, 4, 3}, {1, 2, 3, 3}, {1, 4, 5, 5},
  };
  fixture_package p;
  // Created ten days back, so due day 12 is two days ahead.
  p.created = now() - 10 * day;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::int64_t note = static_cast<std::int64_t>(i) + 1;
    // The question "q<i>" carries the case's index, which is read back when the grades are
    // checked.
    p.notes.emplace_back(note, "q" + std::to_string(i) + "\x1f" + "a");
    // Every card is under review, so each becomes an element with a grade.
    p.cards.push_back({.note = note, .type = 2, .queue = 2, .due = 12, .ivl = 2, .reps = 1});
    p.reviews[i] = {
        {.time_ms = (now() - day) * 1000 + note, .ease = cases[i].ease, .type = cases[i].type}};
  }
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "schedVer 1" : "schedVer 2");
    // The same package is written twice, differing only in the scheduler version.
    p.conf = first ? R"({"schedVer": 1})" : R"({"schedVer": 2})";
    write_package(p, dir.file("grades.apkg"));
    // A fresh data folder for each version, so the second import does not find items already
    // present.
    const std::string data = data_dir(first ? "first" : "later");
    ASSERT_EQ(import(data, dir.file("grades.apkg")).exit_code, 0);
    const nlohmann::json database = dump(data);
    ASSERT_EQ(database["elements"].size(), cases.size());
    for (const auto& e : database["elements"]) {
      // The index after the "q", for example "q3" gives case 3.
      const grade_case& c = cases[std::stoul(e["q"].get<std::string>().substr(1))];
      EXPECT_EQ(e["gr"], first ? c.first_scheduler : c.later_scheduler) << e["q"];
    }
  }
}

// Equal notes stay two items, and importing them again adds none. A "/" in a deck's name
// stays in the name (as a division slash) rather than making a level.
TEST_F(import_test, EqualNotesStayTwoItemsAndASlashStaysInTheDeckName) {
  fixture_package p;
  p.created = now();
  // The "/" sits inside one level's name, and "::" starts the next.
  p.decks = {{1, "Default"}, {2, "Fizyka/Chemia::Optyka"}};
  // Notes 1 and 2 are equal in every field, but they have their own ids.
  p.notes = {{1, "soczewka\x1flens"}, {2, "soczewka\x1flens"}, {3, "pryzmat\x1fprism"}};
  p.cards = {{.note = 1, .deck = 2}, {.note = 2, .deck = 2}, {.note = 3, .deck = 2}};
  write_package(p, dir.file("equal.apkg"));
  const std::string data = data_dir("db");
  EXPECT_EQ(import(data, dir.file("equal.apkg")).out,
            "Imported 3 items (3 to the queue, 0 with their schedule), 0 media files.\n");
  // The slash is kept as U+2215, so the path still has exactly two levels.
  const std::string deck = "Fizyka\u2215Chemia/Optyka";
  const std::vector<stored_item> expected = {
      {"pryzmat", "prism", deck}, {"soczewka", "lens", deck}, {"soczewka", "lens", deck}};
  EXPECT_EQ(queued(data), expected);
  EXPECT_EQ(import(data, dir.file("equal.apkg")).out,
            "Imported 0 items (0 to the queue, 0 with their schedule), 0 media files.\n");
  // Both equal items are still there, and neither is added twice.
  EXPECT_EQ(queued(data), expected);
}

// Notes of every stock type, one item per card rendered from its template;
// a card whose front shows nothing of its note is passed over and counted.
fixture_package stock_package() {
  fixture_package p;
  p.created = now() - 100 * day;
  // One note type of each stock kind, keyed by the ids that the notes' third member names.
  p.notetypes = {{1, testing::basic_type()},
                 {2, testing::reversed_type()},
                 {3, testing::optional_reversed_type()},
                 {4, testing::typed_answer_type()},
                 {5, testing::cloze_type()}};
  // Note 3's third field is empty and note 4's is not, so only note 4's reverse card shows
  // anything. Note 6 has two cloze deletions, the second with the hint "rzeka", and a second
  // field. Note 7's front field is empty.
  p.notes = {{1, "dom\x1fhouse", 1},
             {2, "kot\x1f<b>cat</b>", 2},
             {3,
              "pies\x1f"
              "dog\x1f",
              3},
             {4,
              "ryba\x1f"
              "fish\x1fy",
              3},
             {5, "woda\x1fwater", 4},
             {6, "{{c1::Berlin}} leży nad {{c2::Szprewą::rzeka}}.\x1fstolica", 5},
             {7, "\x1fsun", 2}};
  // Twelve cards. The two that show nothing, note 3's reverse card and note 7's front card, are
  // passed over, which leaves ten items.
  p.cards = {{.note = 1},
             {.note = 2, .type = 2, .queue = 2, .due = 102, .ivl = 3, .reps = 2},
             {.note = 2, .ord = 1, .type = 2, .queue = 2, .due = 110, .ivl = 20, .reps = 5},
             {.note = 3},
             {.note = 3, .ord = 1},  // its switch was cleared after it was made
             {.note = 4},
             {.note = 4, .ord = 1},
             {.note = 5},
             {.note = 6},
             {.note = 6, .ord = 1},
             {.note = 7},
             {.note = 7, .ord = 1, .type = 2, .queue = 2, .due = 104, .ivl = 8, .reps = 1}};
  const std::int64_t t = now();
  // Card 1, kot's front card: one review with ease 2 makes its expected grade 3, rp 1 and l_ivl 1.
  p.reviews[1] = {{.time_ms = (t - 9 * day) * 1000, .ease = 2, .last_ivl = 1}};
  // Card 2, the reverse card: two reviews, the last with ease 4, give rp 2, grade 5 and l_ivl 9.
  p.reviews[2] = {{.time_ms = (t - 30 * day) * 1000, .ease = 3, .last_ivl = 4},
                  {.time_ms = (t - 10 * day) * 1000, .ease = 4, .last_ivl = 9}};
  // Ids are creation times: a minute apart.
  const auto created = [](std::int64_t n) { return 1600000000000 + n * 60000; };
  for (testing::fixture_note& note : p.notes) note.id = created(note.id);
  // Card references are mapped the same way, so cards still point at their notes.
  for (testing::fixture_card& card : p.cards) card.note = created(card.note);
  return p;
}

TEST_F(import_test, EachCardIsAnItemFilledFromItsTemplateInEitherLayout) {
  fixture_package p = stock_package();
  std::vector<nlohmann::json> databases;
  for (const auto layout : {testing::package_layout::anki21, testing::package_layout::current}) {
    const std::string name = "layout" + std::to_string(static_cast<int>(layout));
    SCOPED_TRACE(name);
    p.layout = layout;
    write_package(p, dir.file(name + ".apkg"));
    const std::string data = data_dir(name);
    const run_result result = import(data, dir.file(name + ".apkg"));
    ASSERT_EQ(result.exit_code, 0) << result.err;
    // Ten items from twelve cards. The passed-over cards are reported in the summary, not on
    // stderr.
    EXPECT_EQ(result.out,
              "Imported 10 items (7 to the queue, 3 with their schedule), 0 media files. 2 cards "
              "on which nothing of their note shows were passed over.\n");
    EXPECT_EQ(queued(data),
              (std::vector<stored_item>{
                  {"Berlin leży nad [rzeka].", "Berlin leży nad Szprewą.\nstolica", "Default"},
                  {"[...] leży nad Szprewą.", "Berlin leży nad Szprewą.\nstolica", "Default"},
                  {"dom", "house", "Default"},
                  {"fish", "ryba", "Default"},
                  {"pies", "dog", "Default"},
                  {"ryba", "fish", "Default"},
                  {"woda", "water", "Default"},
              }));
    // Note 7's reverse card asks its back field, "sun", and answers with the empty front field.
    EXPECT_EQ(elements(data), (std::vector<stored_item>{{"<b>cat</b>", "kot", "Default"},
                                                        {"kot", "<b>cat</b>", "Default"},
                                                        {"sun", "", "Default"}}));
    databases.push_back(dump(data));
    // Each card keeps its own schedule, from its own reviews.
    std::map<std::string, std::vector<int>> schedules;
    for (const auto& e : databases.back()["elements"])
      schedules[e["q"]] = {e["tm_t_rpt"], e["ivl"], e["rp"], e["gr"], e["l_ivl"]};
    // The fields are tm_t_rpt, ivl, rp, gr and l_ivl. kot is due day 102 of the package's 100, so
    // 2.
    EXPECT_EQ(schedules["kot"], (std::vector<int>{2, 3, 1, 3, 1}));
    EXPECT_EQ(schedules["<b>cat</b>"], (std::vector<int>{10, 20, 2, 5, 9}));
    // No log: rp is the card's reps, and l_ivl is 0.
    EXPECT_EQ(schedules["sun"], (std::vector<int>{4, 8, 1, 4, 0}));
  }
  // Both layouts give the same elements, field for field.
  EXPECT_EQ(databases[0]["elements"], databases[1]["elements"]);
}

// A note edited there and exported again updates the items its cards
// became, which keep the schedule they have here; a damaged list of cards
// only means the items are found by their texts.
TEST_F(import_test, ImportingAnEditedNoteAgainUpdatesItsItems) {
  fixture_package p = stock_package();
  write_package(p, dir.file("first.apkg"));
  const std::string data = data_dir("db");
  ASSERT_EQ(import(data, dir.file("first.apkg")).exit_code, 0);
  const nlohmann::json first = dump(data);

  // dom's card is still in the queue, so its queue entry is rewritten.
  p.notes[0].fields = "dom\x1fhome";  // queued
  // Both kot cards are elements, so both are updated.
  p.notes[1].fields =
      "kot\x1f"
      "a <b>cat</b>";                                         // both cards studied
  // With no second deletion, the second cloze card shows nothing and is passed over; the first
  // card loses its extra line.
  p.notes[5].fields = "{{c1::Berlin}} leży nad Sprewą.\x1f";  // its second card gone
  // The package's schedule moved, but the element keeps the schedule it has here.
  p.cards[1].due = 150;                                       // studied there since: ours stays
  write_package(p, dir.file("edited.apkg"));
  const run_result again = import(data, dir.file("edited.apkg"));
  ASSERT_EQ(again.exit_code, 0) << again.err;
  // Four items updated: dom, both kot cards and the first cloze card. A third card is now passed
  // over.
  EXPECT_EQ(again.out,
            "Imported 0 items (0 to the queue, 0 with their schedule), 0 media files. 4 items "
            "imported before were given their cards' new texts. 3 cards on which nothing of "
            "their note shows were passed over.\n");
  const nlohmann::json edited = dump(data);
  ASSERT_EQ(edited["elements"].size(), first["elements"].size());
  // Elements keep their order and ids, and every field but the texts stays as it was.
  for (std::size_t i = 0; i < first["elements"].size(); ++i) {
    nlohmann::json before = first["elements"][i];
    const nlohmann::json& after = edited["elements"][i];
    EXPECT_EQ(after["id"], before["id"]);
    before["q"] = after["q"];
    before["a"] = after["a"];
    EXPECT_EQ(after, before);
  }
  EXPECT_EQ(elements(data), (std::vector<stored_item>{{"a <b>cat</b>", "kot", "Default"},
                                                      {"kot", "a <b>cat</b>", "Default"},
                                                      {"sun", "", "Default"}}));
  const std::vector<stored_item> queue = queued(data);
  // Updating rewrites in place: the queue still holds seven items.
  EXPECT_EQ(queue.size(), 7u);
  for (const stored_item& stale : std::vector<stored_item>{
           {"dom", "house", "Default"},
           {"[...] leży nad Szprewą.", "Berlin leży nad Szprewą.\nstolica", "Default"}})
    EXPECT_EQ(std::find(queue.begin(), queue.end(), stale), queue.end()) << stale.q;
  // The new cloze answer has no second line, because the extra field is now empty.
  EXPECT_NE(std::find(queue.begin(), queue.end(),
                      stored_item{"[...] leży nad Sprewą.", "Berlin leży nad Sprewą.", "Default"}),
            queue.end());
  EXPECT_NE(std::find(queue.begin(), queue.end(), stored_item{"dom", "home", "Default"}),
            queue.end());

  // A header and one row whose element column is not a number.
  dir.write("db/imported.tsv", "card\telement\ttexts\n1000\tnot a number\t0\n");
  const run_result damaged = import(data, dir.file("edited.apkg"));
  ASSERT_EQ(damaged.exit_code, 0) << damaged.err;
  // The damage is reported, but the import goes on.
  EXPECT_NE(damaged.err.find("imported.tsv is damaged"), std::string::npos) << damaged.err;
  // Compared up to the first ".", because what follows depends on how many items were matched.
  EXPECT_EQ(damaged.out.substr(0, damaged.out.find('.')),
            "Imported 0 items (0 to the queue, 0 with their schedule), 0 media files");
  p.notes[0].fields =
      "dom\x1f"
      "a home";
  write_package(p, dir.file("third.apkg"));
  // With the damaged list, dom's item is still found by its old texts and updated, not added
  // again.
  EXPECT_NE(import(data, dir.file("third.apkg")).out.find(" 1 items imported before"),
            std::string::npos);
  // Three elements and seven queued items: nothing was duplicated.
  EXPECT_EQ(dump(data)["elements"].size() + queued(data).size(), 10u);
}

// The package's collection in the current schema, changed by `sql`.
std::string current_collection_with(fixture_package package, const std::string& sql) {
  package.layout = testing::package_layout::current;
  // The scratch folder goes when this function returns, so the bytes are read out before that.
  testing::temp_dir scratch;
  const std::string file = scratch.file("c.sqlite");
  testing::collection_bytes(package, file);
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // An empty sql leaves the collection as written.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  return scratch.read("c.sqlite");
}

// name labels the trace; says is a part of the English error that must appear, and polish the part
// in Polish.
struct refused_case {
  const char* name;
  std::string file;  // in the test's folder
  std::string says;
  // The same in Polish: our own words, never a library's English.
  std::string polish;
};

TEST_F(import_test, FilesThatCannotBeReadWholeChangeNothing) {
  fixture_package good;
  good.created = now();
  good.notes = {{1,
                 "q\x1f"
                 "a"}};
  good.cards = {{.note = 1}};
  write_package(good, dir.file("good.apkg"));
  const std::string package = dir.read("good.apkg");
  // Half of a valid package.
  dir.write("truncated.apkg", package.substr(0, package.size() / 2));
  // Starts like a zip archive, but nothing after that holds.
  dir.write("garbage.apkg", "PK\x03\x04 this is no zip at all");
  std::string flipped = package;
  // XOR with 0x55 changes one byte a third of the way in, inside the archive's data.
  flipped[flipped.size() / 3] ^= 0x55;
  dir.write("flipped.apkg", flipped);
  const std::string collection = testing::collection_bytes(good, dir.file("c.sqlite"));
  testing::write_zip(dir.file("cut-frame.apkg"),
                     {{"collection.anki21b", testing::zstd_frame(collection).substr(0, 40)}});
  testing::write_zip(
      dir.file("not-zstd.apkg"),
      {{"meta", "\x08\x03"}, {"collection.anki21b", collection}, {"collection.anki2", collection}});
  // A meta entry that the expected error reads as version 4.
  testing::write_zip(dir.file("newer.apkg"),
                     {{"meta", "\x08\x04"}, {"collection.anki2", collection}});
  testing::write_zip(dir.file("bad-meta.apkg"),
                     {{"meta", "\x08"}, {"collection.anki2", collection}});
  testing::write_zip(
      dir.file("bad-template.apkg"),
      {{"collection.anki21b", testing::zstd_frame(current_collection_with(
                                  good, "UPDATE templates SET config = x'0a05ff'"))}});
  testing::write_zip(
      dir.file("bad-media-list.apkg"),
      {{"meta", "\x08\x03"},
       {"collection.anki21b", testing::zstd_frame(current_collection_with(good, ""))},
       {"media", testing::zstd_frame("\x0a\x02\x0a")}});
  testing::write_zip(
      dir.file("cut-db.apkg"),
      {{"collection.anki2", collection.substr(0, collection.size() / 2)}, {"media", "{}"}});
  testing::write_zip(dir.file("no-db.apkg"), {{"collection.anki2", "not sqlite"}});
  testing::write_zip(dir.file("bad-map.apkg"),
                     {{"collection.anki2", collection}, {"media", "[1, 2]"}});
  // Only a media list, no collection.
  testing::write_zip(dir.file("empty.apkg"), {{"media", "{}"}});
  dir.write("notes.pdf", "%PDF");
  dir.write("bad.tsv", "q\ta\nno tab here\n");

  const std::vector<refused_case> cases = {
      {"not a zip", "garbage.apkg", "the package is damaged (it is not a zip archive)",
       "pakiet jest uszkodzony (to nie jest archiwum zip)"},
      {"truncated zip", "truncated.apkg", "the package is damaged", "pakiet jest uszkodzony"},
      {"damaged entry", "flipped.apkg", "damaged", "uszkodzon"},
      {"compressed collection cut short", "cut-frame.apkg",
       "the package is damaged (collection.anki21b is damaged)",
       "pakiet jest uszkodzony (plik collection.anki21b jest uszkodzony)"},
      // Its placeholder beside it is no way out.
      {"compressed collection not compressed", "not-zstd.apkg",
       "the package is damaged (collection.anki21b is damaged)",
       "pakiet jest uszkodzony (plik collection.anki21b jest uszkodzony)"},
      {"newer package version", "newer.apkg", "the package is of version 4, newer than",
       "pakiet ma wersję 4, nowszą niż"},
      {"damaged meta", "bad-meta.apkg", "the package is damaged (meta is damaged)",
       "pakiet jest uszkodzony (plik meta jest uszkodzony)"},
      {"damaged template blob", "bad-template.apkg",
       "the collection in the package is damaged (its note types cannot be read)",
       "kolekcja w pakiecie jest uszkodzona (nie można odczytać jej typów notatek)"},
      {"damaged media list", "bad-media-list.apkg",
       "the media list of the package is damaged (it is not a list of file names)",
       "lista multimediów w pakiecie jest uszkodzona (to nie jest lista nazw plików)"},
      {"truncated collection", "cut-db.apkg", "the collection in the package is damaged",
       "kolekcja w pakiecie jest uszkodzona"},
      {"no database", "no-db.apkg",
       "the collection in the package is damaged (it is not a database)",
       "kolekcja w pakiecie jest uszkodzona (to nie jest baza danych)"},
      {"media list", "bad-map.apkg",
       "the media list of the package is damaged (it is not a list of file names)",
       "lista multimediów w pakiecie jest uszkodzona (to nie jest lista nazw plików)"},
      {"no collection", "empty.apkg", "holds no collection", "nie zawiera kolekcji"},
      {"unknown type", "notes.pdf", "unknown file type", "nieznany rodzaj pliku"},
      {"missing file", "absent.apkg",
       "the package is damaged (the file cannot be opened: no such file or folder)",
       "pakiet jest uszkodzony (nie można otworzyć pliku: nie ma takiego pliku ani katalogu)"},
      {"tab-separated", "bad.tsv", "bad.tsv: 2: a question and an answer separated by a tab",
       "bad.tsv: 2: "},
  };
  const std::string data = data_dir("db");
  // An item added first, so that "unchanged" is tested against a database that holds something.
  ASSERT_EQ(run("add --data " + data + " --grade 4 first item").exit_code, 0);
  const std::string before = dir.read("db/elements.bin");
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.name);
    const run_result result = import(data, dir.file(c.file));
    // Exit code 1 for a file that is refused, as opposed to 2 for a bad command line.
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    // Exactly one line of error, with no trace of the library's own messages.
    EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
    // The same file in Polish, through LANG.
    const run_result polish = import(data, dir.file(c.file), "LANG=pl_PL.UTF-8");
    EXPECT_NE(polish.err.find(c.polish), std::string::npos) << polish.err;
    EXPECT_EQ(dir.read("db/elements.bin"), before);
    // queue.txt may be missing or empty, but it holds no item.
    EXPECT_FALSE(dir.exists("db/queue.txt") && !queued(data).empty());
  }
  // Into a data directory it would have made: none is left behind.
  EXPECT_EQ(import(dir.file("new/db"), dir.file("garbage.apkg")).exit_code, 1);
  EXPECT_FALSE(dir.exists("new"));
}

TEST_F(import_test, TabSeparatedLinesGoToTheQueueUnderTheCategory) {
  // A third column names a category under --category. The second line has none, so it goes under
  // "polish" itself.
  dir.write("words.tsv", "dom\thouse\tnouns\nbiegać\tto run\n");
  const std::string data = data_dir("db");
  const run_result result = import(data, "--category polish " + dir.file("words.tsv"));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out,
            "Imported 2 items (2 to the queue, 0 with their schedule), 0 media files.\n");
  EXPECT_EQ(queued(data), (std::vector<stored_item>{{"biegać", "to run", "polish"},
                                                    {"dom", "house", "polish/nouns"}}));
  dir.write("more.txt", "kot\tcat\n");
  // A .txt file is read as tab-separated too.
  const run_result polish = import(data, dir.file("more.txt"), "LANG=pl_PL.UTF-8");
  EXPECT_EQ(polish.out,
            "Zaimportowano elementy: 1 (do kolejki: 1, z harmonogramem: 0), pliki multimediów: "
            "0.\n");
  // No file to import is a usage error, exit code 2.
  EXPECT_EQ(import(data, "").exit_code, 2);
}

}  // namespace
}  // namespace mnemara
