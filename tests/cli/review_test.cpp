// mnemara review driven for real in a terminal (tmux): keys in, the screen
// read back, the saved database checked with mnemara dump.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_fixture.h"
#include "tests/cli/tmux_terminal.h"
#include "tests/support/bin_builder.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::run_result;
using testing::tmux_terminal;

const std::map<std::string, std::string> answers = {
    {"alpha", "Ant"}, {"beta", "Bee"}, {"gamma", "Gnu"}};

std::vector<std::string> lines_of(const std::string& screen) {
  std::vector<std::string> lines;
  std::istringstream in(screen);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class review_test : public testing::cli_fixture {
 protected:
  void SetUp() override {
    if (!tmux_terminal::available()) GTEST_SKIP() << "tmux is not installed";
    tmux.emplace(dir.path());
    // The buttons are not held back, so that keys sent at once count.
    std::filesystem::create_directories(dir.file("config/Mnemara"));
    dir.write("config/Mnemara/Mnemara.conf", "[General]\nblockbuttons=0\n");
    std::filesystem::create_directories(dir.file("data"));
    bin_builder database;
    database.header(1000000000, 1).category(0, "root");
    for (const auto& [q, a] : answers)
      database.element({.tm_t_rpt = 10, .q = q, .a = a, .ivl = 10});
    dir.write("data/elements.bin", database.bytes());
  }

  std::string tool() const {
    const char* build = std::getenv("MNEMARA_TEST_BINARY_DIR");
    return std::string(build ? build : ".") + "/cli/mnemara";
  }

  // The review in the window `name`; the window stays once it has ended,
  // with the exit code below.
  bool start_review(const std::string& name, const std::string& language = "C.UTF-8") {
    return tmux->start(name, "env LC_ALL= LC_MESSAGES= LANG=" + language + " XDG_CONFIG_HOME=" +
                                 dir.file("config") + " " + tool() + " review --data " +
                                 dir.file("data/") + "; echo exit=$?; sleep 60");
  }

  // The question on screen, from the row below the title.
  std::string question(const std::string& name) {
    std::string shown;
    tmux->wait_until(name, [&](const std::string& screen) {
      const std::vector<std::string> lines = lines_of(screen);
      for (const auto& [q, a] : answers) {
        if (lines.size() > 2 && lines[2] == " " + q) shown = q;
      }
      return !shown.empty();
    });
    return shown;
  }

  void show_answer(const std::string& name, const std::string& q) {
    tmux->keys(name, "Space");
    tmux->wait_for(name, "─\n " + answers.at(q) + "\n");
  }

  // Grades the question on screen; the next screen, once it has come.
  std::string grade(const std::string& name, int g) {
    const std::string before = tmux->screen(name);
    tmux->keys(name, std::to_string(g));
    return tmux->wait_until(name, [&](const std::string& screen) { return screen != before; });
  }

  std::map<std::string, int> saved_grades() {
    const run_result dump = run("dump --json " + dir.file("data/"));
    EXPECT_EQ(dump.exit_code, 0) << dump.err;
    std::map<std::string, int> grades;
    const nlohmann::json database = nlohmann::json::parse(dump.out);
    for (const auto& e : database["elements"]) grades[e["q"]] = e["gr"];
    return grades;
  }

  std::optional<tmux_terminal> tmux;
};

TEST_F(review_test, AScheduledReviewToItsEndWithHintSkipGradeAndCancel) {
  ASSERT_TRUE(start_review("r"));
  tmux->wait_for_all(
      "r", {"Mnemara (3)", "Do scheduled reviews | left: 3", "Space answer  h hint  s skip"});

  // A second program on the same directory is refused.
  const run_result second = run("status --data " + dir.file("data/"));
  EXPECT_EQ(second.exit_code, 2);
  EXPECT_NE(second.err.find("cannot open the data directory"), std::string::npos) << second.err;

  // A hint shows the answer's first letter, then the answer; grade 5.
  const std::string first = question("r");
  tmux->keys("r", "h");
  tmux->wait_for("r", "─\n " + answers.at(first).substr(0, 1) + "\n");
  show_answer("r", first);
  grade("r", 5);

  // Skip the second: the third comes instead.
  const std::string skipped = question("r");
  ASSERT_NE(skipped, first);
  tmux->keys("r", "s");
  tmux->wait_until(
      "r", [&](const std::string& s) { return s.find(" " + skipped + "\n") == std::string::npos; });
  const std::string third = question("r");
  ASSERT_NE(third, first);
  ASSERT_NE(third, skipped);

  // Graded 4, then the grade cancelled: back with its answer, graded 3.
  show_answer("r", third);
  grade("r", 4);
  tmux->keys("r", "u");
  tmux->wait_for_all("r", {" " + third + "\n\n─", "─\n " + answers.at(third) + "\n"});
  grade("r", 3);

  // The skipped one last, to the end message.
  EXPECT_EQ(question("r"), skipped);
  show_answer("r", skipped);
  grade("r", 4);
  tmux->wait_for_all("r",
                     {"No more scheduled reviews for today.\n Reviews for today: 0", "q quit"});
  tmux->keys("r", "q");
  tmux->wait_for("r", "exit=0");
  EXPECT_EQ(saved_grades(), (std::map<std::string, int>{{first, 5}, {third, 3}, {skipped, 4}}));
  EXPECT_FALSE(dir.exists("data/lockfile"));
}

TEST_F(review_test, QStopsTheReviewAndQAgainQuits) {
  ASSERT_TRUE(start_review("r"));
  show_answer("r", question("r"));
  tmux->keys("r", "q");
  tmux->wait_for_all("r", {"Enter: Do scheduled reviews", "Reviews for today: 3"});
  // Enter starts the review again. Escape and q wait out the dead time that
  // keeps one double press from stopping and quitting at once.
  tmux->keys("r", "Enter");
  question("r");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  tmux->keys("r", "Escape");
  tmux->wait_for("r", "q quit");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  tmux->keys("r", "q");
  tmux->wait_for("r", "exit=0");
}

TEST_F(review_test, ARedrawFollowsAResize) {
  dir.write("data/elements.bin",
            bin_builder()
                .header(1000000000, 1)
                .category(0, "root")
                .element({.tm_t_rpt = 10,
                          .q = "one two three four five six seven eight nine ten eleven twelve",
                          .a = "a",
                          .ivl = 10})
                .bytes());
  ASSERT_TRUE(start_review("r"));
  tmux->wait_for("r", " one two three four five six seven eight nine ten eleven twelve\n");
  tmux->resize("r", 30, 14);
  const std::string screen = tmux->wait_for_all(
      "r", {" one two three four five six\n seven eight nine ten eleven\n twelve\n",
            "Do scheduled reviews"});
  for (const std::string& line : lines_of(screen)) {
    // Characters, not bytes: "─" takes three.
    const auto characters =
        std::count_if(line.begin(), line.end(), [](char c) { return (c & 0xC0) != 0x80; });
    EXPECT_LE(characters, 30) << line;
  }
  EXPECT_EQ(lines_of(screen).size(), 14u) << screen;
}

TEST_F(review_test, CtrlCRestoresTheTerminalAndSavesTheGrade) {
  const std::string run_review =
      "env LC_ALL= LC_MESSAGES= LANG=C.UTF-8 XDG_CONFIG_HOME=" + dir.file("config") + " " + tool() +
      " review --data " + dir.file("data/");
  ASSERT_TRUE(tmux->start("r", "sh -c 'trap : INT; stty -g > " + dir.file("before") + "; " +
                                   run_review + "; echo exit=$?; stty -g > " + dir.file("after") +
                                   "; sleep 60'"));
  const std::string first = question("r");
  show_answer("r", first);
  grade("r", 5);
  tmux->keys("r", "C-c");
  tmux->wait_for("r", "exit=130");
  tmux->wait_until("r", [&](const std::string&) { return dir.exists("after"); });
  EXPECT_EQ(dir.read("after"), dir.read("before"));
  EXPECT_EQ(saved_grades()[first], 5);
  EXPECT_FALSE(dir.exists("data/lockfile"));
}

TEST_F(review_test, AHangUpSavesTheGrades) {
  ASSERT_TRUE(start_review("r"));
  const std::string first = question("r");
  show_answer("r", first);
  grade("r", 4);
  tmux->close("r");
  tmux->wait_until("r", [&](const std::string&) { return !dir.exists("data/lockfile"); });
  EXPECT_EQ(saved_grades()[first], 4);
}

TEST_F(review_test, AGradeSurvivesKillNineAfterAnIdlePause) {
  const std::string saved = dir.read("data/elements.bin");
  // exec: the pane's process is the review itself.
  ASSERT_TRUE(tmux->start(
      "r", "exec env LC_ALL= LC_MESSAGES= LANG=C.UTF-8 XDG_CONFIG_HOME=" + dir.file("config") +
               " " + tool() + " review --data " + dir.file("data/")));
  const std::string pid = tmux->pane_pid("r");
  ASSERT_FALSE(pid.empty());
  const std::string first = question("r");
  show_answer("r", first);
  grade("r", 3);
  // Idle now: the save comes within seconds; only its file is waited for.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (dir.read("data/elements.bin") == saved && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_NE(dir.read("data/elements.bin"), saved) << "never saved";
  ASSERT_EQ(::kill(std::stoi(pid), SIGKILL), 0);
  EXPECT_EQ(saved_grades()[first], 3);
}

TEST_F(review_test, EditModeEditsTheShownAnswerInTheEditor) {
  dir.write("config/Mnemara/Mnemara.conf", "[General]\nblockbuttons=0\neditmode=1\n");
  // An editor that changes the text as a person would, tags included.
  dir.write("editor", "#!/bin/sh\nsed -i 's/^\\(.*\\)$/<b>\\1<\\/b> too/' \"$1\"\n");
  std::filesystem::permissions(dir.file("editor"), std::filesystem::perms::owner_all);
  ASSERT_TRUE(tmux->start(
      "r", "env EDITOR=" + dir.file("editor") + " XDG_CONFIG_HOME=" + dir.file("config") + " " +
               tool() + " review --data " + dir.file("data/") + "; echo exit=$?; sleep 60"));
  const std::string first = question("r");
  show_answer("r", first);
  tmux->keys("r", "e");
  // Shown without its formatting, stored with it.
  tmux->wait_for("r", "─\n " + answers.at(first) + " too\n");
  grade("r", 4);
  tmux->keys("r", "q");
  tmux->wait_for("r", "q quit");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  tmux->keys("r", "q");
  tmux->wait_for("r", "exit=0");
  const run_result dump = run("dump --json " + dir.file("data/"));
  EXPECT_NE(dump.out.find("\"a\": \"<b>" + answers.at(first) + "</b> too\""), std::string::npos)
      << dump.out;
}

// As in the window: each grade button says what the grade will schedule
// while the row fits, the focused one what it means; edit mode is marked
// once, in the title.
TEST_F(review_test, GradeButtonsPreviewTheirIntervalsWhereTheRowFits) {
  dir.write("config/Mnemara/Mnemara.conf", "[General]\nblockbuttons=0\neditmode=1\n");
  ASSERT_TRUE(start_review("r"));
  show_answer("r", question("r"));
  const std::string wide = tmux->wait_for("r", "[ 0 ");
  const std::vector<std::string> lines = lines_of(wide);
  const auto row = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.starts_with(" [ 0 "); });
  ASSERT_NE(row, lines.end()) << wide;
  for (int g = 0; g <= 5; ++g) {
    const std::size_t at = row->find("[ " + std::to_string(g) + " ");
    ASSERT_NE(at, std::string::npos) << *row;
    EXPECT_NE(row->at(at + 4), ']') << "grade " << g << " without its interval: " << *row;
  }
  EXPECT_NE(wide.find(": "), std::string::npos) << "the focused grade's meaning: " << wide;
  std::size_t marks = 0;
  for (std::size_t at = wide.find("edit mode"); at != std::string::npos;
       at = wide.find("edit mode", at + 1))
    ++marks;
  EXPECT_EQ(marks, 1u) << wide;

  tmux->resize("r", 40, 20);
  tmux->wait_for("r", " [ 0 ] [ 1 ] [ 2 ] [ 3 ] [ 4 ] [ 5 ]");
}

// A save that fails while reviewing is said on the terminal; the work stays
// in memory and the save at the end writes it.
TEST_F(review_test, AFailedSaveIsSaidOnTheScreenAndTheEndSavesAfterAll) {
  ASSERT_TRUE(start_review("r"));
  const std::string first = question("r");
  // The save's temporary file cannot be made while a folder has its name.
  std::filesystem::create_directory(dir.file("data/elements.tmp"));
  show_answer("r", first);
  grade("r", 4);
  tmux->wait_for("r", "The database could not be saved in");
  std::filesystem::remove(dir.file("data/elements.tmp"));
  tmux->keys("r", "q");
  tmux->wait_for("r", "q quit");
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  tmux->keys("r", "q");
  tmux->wait_for("r", "exit=0");
  EXPECT_EQ(saved_grades()[first], 4);
}

TEST_F(review_test, ACategoryLimitsTheReview) {
  bin_builder database;
  database.header(1000000000, 3).category(0, "root").category(0, "verbs").category(1, "irregular");
  database.element({.tm_t_rpt = 10, .ctgr = 0, .q = "alpha", .a = "Ant", .ivl = 10});
  database.element({.tm_t_rpt = 10, .ctgr = 2, .q = "beta", .a = "Bee", .ivl = 10});
  dir.write("data/elements.bin", database.bytes());
  ASSERT_TRUE(tmux->start("r", "env XDG_CONFIG_HOME=" + dir.file("config") + " " + tool() +
                                   " review --data " + dir.file("data/") +
                                   " --category root/verbs; echo exit=$?; sleep 60"));
  tmux->wait_for("r", "Mnemara (1)");
  EXPECT_EQ(question("r"), "beta");
}

TEST_F(review_test, RefusalsExitWithALine) {
  // Without a terminal, or with wrong usage, nothing is opened.
  run_result result = run("review --data " + dir.file("data/") + " < /dev/null");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("review needs a terminal"), std::string::npos) << result.err;
  for (const char* args : {"--mode later", "--category", "--bogus x", "--data"}) {
    result = run("review " + std::string(args));
    EXPECT_EQ(result.exit_code, 2) << args;
    EXPECT_NE(result.err.find("usage: mnemara review"), std::string::npos) << result.err;
  }
  ASSERT_TRUE(tmux->start("r", "env XDG_CONFIG_HOME=" + dir.file("config") + " " + tool() +
                                   " review --data " + dir.file("data/") +
                                   " --category nowhere; echo exit=$?; sleep 60"));
  const std::string screen = tmux->wait_for("r", "exit=1");
  EXPECT_NE(screen.find("mnemara: no category nowhere"), std::string::npos) << screen;
  EXPECT_FALSE(dir.exists("data/lockfile"));
}

TEST_F(review_test, SpeaksPolish) {
  ASSERT_TRUE(start_review("r", "pl_PL.UTF-8"));
  tmux->wait_for_all("r", {"Nauka | zostało: 3", "Spacja odpowiedź  h podpowiedź  s pomiń"});
}

}  // namespace
}  // namespace mnemara
