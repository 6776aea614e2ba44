// A review screen on a real database with a recording view, a fixed key
// clock and a chosen power source.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "session/learning_session.h"
#include "session/review_screen.h"
#include "tests/session/recording_screen_view.h"
#include "tests/support/database_fixture.h"

namespace mnemara::testing {

class review_screen_fixture : public engine_fixture {
 protected:
  review_screen_fixture() { set_today(100); }

  void open(text_language language = text_language::english,
            const review_screen_settings& settings = {}) {
    session.emplace(view, language);
    screen.emplace(*session, view, settings,
                   review_screen_environment{[this] { return now; }, [this] { return power; }});
    screen->show_start();
  }

  // Before the next case of a table: a fresh screen, session and view.
  void close() {
    screen.reset();
    session.reset();
    view = recording_screen_view{};
  }

  // A reviewed element due on `day`: 10 days scheduled, 3 repetitions.
  element* add_due(const std::string& q, const std::string& a, std::uint16_t ctgr = 0,
                   std::uint16_t day = 100) {
    element* e = add_element(day, ctgr, q);
    e->a = a;
    e->ivl = 10;
    e->stm_t_rpt = day;
    e->rp = 3;
    e->gr = 4;
    return e;
  }

  // The view delivers a block timer that the screen started.
  void fire(block_timer which) {
    ASSERT_TRUE(view.running(which)) << static_cast<int>(which);
    screen->on_timer(which);
  }
  void reveal() {
    fire(block_timer::ok);
    screen->press_ok(false);
  }
  void grade(int g) {
    fire(block_timer::grades);
    screen->grade(g);
  }

  static std::string first_line(const std::string& text) { return text.substr(0, text.find('\n')); }

  recording_screen_view view;
  std::chrono::milliseconds now{1'000'000};
  platform::power_source power = platform::power_source::external;
  std::optional<learning_session> session;
  std::optional<review_screen> screen;
};

}  // namespace mnemara::testing
