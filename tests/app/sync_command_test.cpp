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
#include "calendar/date_text.h"
#include "sync/sync_engine.h"
#include "sync/transport.h"
#include "tests/e2e/device_database.h"
#include "tests/e2e/syncd_process.h"
#include "tests/session/recording_screen_view.h"
#include "tests/support/database_fixture.h"

namespace mnemara::app {
namespace {

using e2e::line_of;
using e2e::real_now;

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
    e2e::write_device_database(dir, "a/", "a", a_start);
    e2e::write_device_database(dir, "b/", "b", b_start);
    s.syncserver = server.address();
    s.regname = "alice";
    s.regkey = "secret";
    s.blockbuttons = 0;
  }
  ~sync_command_test() override {
    close();
    net_close();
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

  // The date line of the another-database question, as it shows it.
  static std::string date_of(std::uint32_t start) {
    return date_text(static_cast<time_value>(start), text_language::english);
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

// A server that cannot be reached is named under the run's own line, as the
// run read it from the settings.
TEST_F(sync_command_test, AServerNotReachedIsNamedUnderTheRunsLine) {
  open("a/");
  s.syncserver = "127.0.0.1:1";  // nothing listens: the connection is refused
  sync(sync_command::autosync, SYNC_AUTO);
  EXPECT_EQ(line_of(status(), 0), "Connection problem, cannot sync database.");
  EXPECT_EQ(line_of(status(), 1), "Server: 127.0.0.1:1");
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
    // Asked with No as the default: Enter keeps both databases.
    view.yes_to_default_no = c.yes;
    view.questions_default_no.clear();
    sync(sync_command::import_database, SYNC_IMPORT);
    ASSERT_EQ(view.questions_default_no.size(), 1u);
    const std::string& asked = view.questions_default_no[0];
    EXPECT_EQ(asked.substr(0, asked.find('|')), "Another Database");
    // The server's date first, the local one second.
    const auto server_date = asked.find("is on server: " + date_of(a_start));
    const auto local_date = asked.find("local database: " + date_of(b_start));
    EXPECT_NE(server_date, std::string::npos) << asked;
    EXPECT_NE(local_date, std::string::npos) << asked;
    EXPECT_LT(server_date, local_date);
    EXPECT_EQ(line_of(status(), 0), c.line) << server.log();
    EXPECT_EQ(line_of(status(), 4), days_since(c.started));
    EXPECT_EQ(screen->edit_menu().cancel_enabled, c.cancellable);
    // Cancelling a grade the import replaced changes nothing.
    const std::string after_import = status();
    if (!c.cancellable) {
      screen->cancel_last_grade();
      EXPECT_EQ(status(), after_import);
    }
  }
}

}  // namespace
}  // namespace mnemara::app
