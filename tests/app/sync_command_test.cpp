// The menu's sync commands against a real mnemara-syncd, without a window:
// the review screen's status line, the questions asked and the last grade.
#include "app/sync_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "calendar/calendar.h"
#include "sync/sync_account.h"
#include "sync/sync_engine.h"
#include "sync/transport.h"
#include "tests/e2e/syncd_process.h"
#include "tests/session/recording_screen_view.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"

namespace mnemara::app {
namespace {

using mnemara::testing::bin_builder;

std::int64_t real_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string line_of(const std::string& text, int n) {
  std::istringstream lines(text);
  std::string line;
  for (int i = 0; i <= n; ++i)
    if (!std::getline(lines, line)) return {};
  return line;
}

// A view that gives the run the session's messages while it runs, as the
// window does.
class sync_view : public mnemara::testing::recording_screen_view {
 public:
  void show(std::string_view message) override {
    if (run.running()) return run.keep_message(message);
    recording_screen_view::show(message);
  }
  sync_command_run run;
};

class sync_command_test : public mnemara::testing::database_fixture {
 protected:
  sync_command_test() {
    // The server refuses a device whose clock is half an hour off its own.
    clock.set_utc(real_now());
    server.start();
    write_database("a/", "a", a_start);
    write_database("b/", "b", b_start);
    s.syncserver = server.address();
    s.regname = "alice";
    s.regkey = "secret";
    s.blockbuttons = 0;
  }
  ~sync_command_test() override {
    close();
    net_close();
    set_sync_account("", "");
  }

  // Three elements, the first two due today.
  void write_database(const std::string& folder, const std::string& prefix, std::uint32_t start) {
    std::filesystem::create_directories(dir.file(folder));
    const auto today = static_cast<std::uint16_t>((real_now() - start) / 86400);
    bin_builder bin;
    bin.header(start, 1).category(0, "root");
    for (std::uint32_t i = 0; i < 3; ++i) {
      const auto day = static_cast<std::uint16_t>(i < 2 ? today - 5 + 3 * i : today + 100);
      bin.element({.tm_t_rpt = day,
                   .stm_t_rpt = static_cast<std::uint16_t>(day - 10),
                   .id = i + 1,
                   .q = prefix + " question " + std::to_string(i),
                   .a = prefix + " answer " + std::to_string(i),
                   .l_ivl = 10,
                   .rl_l_ivl = 10,
                   .ivl = 10,
                   .rp = 3,
                   .gr = 4});
    }
    dir.write(folder + "elements.bin", bin.bytes());
  }

  void open(const std::string& folder) {
    close();
    session.emplace(view, text_language::english);
    ASSERT_NE(session->open(dir.file(folder), prediction_engine::leave_closed),
              open_result::not_accessible);
    screen.emplace(*session, view, review_screen_settings_of(s));
    screen->show_start();
  }
  void close() {
    screen.reset();
    if (session) {
      EXPECT_EQ(session->close(), close_result::closed);
    }
    session.reset();
  }

  void sync(sync_command command, int first_mode) {
    view.run.run(*session, *screen, s, command, first_mode, [this] { ++waits; });
  }
  std::string status() const { return view.question_pane; }

  // Device a's database on the server.
  void export_a() {
    open("a/");
    sync(sync_command::autosync, SYNC_AUTO);
    ASSERT_EQ(line_of(status(), 0), "DB synced (copied to server).") << server.log();
    close();
  }

  // Grades the first due item and goes back to the idle screen.
  void grade_one() {
    screen->start_review(review_mode::scheduled, false);
    screen->press_ok(false);
    screen->grade(4);
    screen->stop();
  }

  static std::string days_since(std::uint32_t start) {
    return "Days: " + std::to_string(day_number(static_cast<time_value>(start), 0));
  }

  const std::uint32_t a_start = static_cast<std::uint32_t>(real_now() - 100 * 86400);
  const std::uint32_t b_start = static_cast<std::uint32_t>(real_now() - 50 * 86400);
  mnemara::e2e::syncd_process server;
  settings s;
  sync_view view;
  std::optional<learning_session> session;
  std::optional<review_screen> screen;
  int waits = 0;
};

TEST_F(sync_command_test, AMalformedServerAddressIsSaidOnTheIdleScreenWithoutARun) {
  open("a/");
  s.syncserver = "localhost:port";
  sync(sync_command::autosync, SYNC_AUTO);
  EXPECT_EQ(line_of(status(), 0),
            "The sync server in the settings is not a host or host:port: localhost:port");
  EXPECT_EQ(waits, 0);
  EXPECT_TRUE(view.shown.empty());
}

TEST_F(sync_command_test, TheRunsMessageIsTheFirstStatusLineAndAnotherDatabaseStaysAsItWas) {
  export_a();
  open("b/");
  sync(sync_command::autosync, SYNC_AUTO);
  EXPECT_EQ(line_of(status(), 0),
            "Another database. Server contains another database, so autosync was aborted. If you "
            "wish to sync nevertheless, please use explicit \"import\" or \"export\".");
  EXPECT_EQ(line_of(status(), 4), days_since(b_start));
  EXPECT_TRUE(view.shown.empty());
  EXPECT_FALSE(view.run.running());
  EXPECT_GT(waits, 0);
}

// The import asks before it replaces another database; only Yes replaces
// it, and a replaced database takes the last grade's undo with it.
TEST_F(sync_command_test, ImportOverAnotherDatabaseReplacesItAndTheLastGradeOnlyOnYes) {
  const struct {
    bool yes;
    const char* line;
    std::uint32_t started;
    bool cancellable;
  } cases[] = {
      {false, "Import cancelled.", b_start, true},
      {true, "Database successfully copied from the Mnemara server.", a_start, false},
  };
  export_a();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    open("b/");
    grade_one();
    ASSERT_TRUE(screen->edit_menu().cancel_enabled);
    view.yes = c.yes;
    view.questions.clear();
    sync(sync_command::import_database, SYNC_IMPORT);
    ASSERT_EQ(view.questions.size(), 1u);
    EXPECT_EQ(view.questions[0].substr(0, view.questions[0].find('|')), "Another Database");
    EXPECT_EQ(line_of(status(), 0), c.line) << server.log();
    EXPECT_EQ(line_of(status(), 4), days_since(c.started));
    EXPECT_EQ(screen->edit_menu().cancel_enabled, c.cancellable);
  }
}

}  // namespace
}  // namespace mnemara::app
