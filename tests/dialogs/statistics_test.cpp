/*
 * These tests cover two things: statistics_text, which turns a statistics_figures record into a
 * plain multi-line page in English or Polish, and statistics_dialog, which shows that page
 * read-only next to a chart of the forecast. The fixture fills every figure and pins the clock's
 * time zone, so the start time renders the same on any host. The text tests compare whole pages or
 * look for single lines. The dialog test shows the dialog, then checks its size, its scrollbars,
 * its focus and that Enter closes it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QWidget>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "dialogs/forecast_chart.h"
#include "dialogs/statistics_dialog.h"
#include "dialogs/statistics_text.h"
#include "tests/support/fixed_clock.h"

namespace mnemara {
namespace {

// 120 elements, 15 queued, 4 categories on day 60, a database started on
// 2007-03-05 at 09:07 local time, 1,543 built-in and 200 user cases.
class statistics_page : public ::testing::Test {
 protected:
  statistics_page() {
    calendar_time start;
    start.year = 107;
    start.mon = 2;
    start.mday = 5;
    start.hour = 9;
    start.min = 7;
    start.sec = 41;
    db_statistics& s = figures.database;
    // make_time reads the fields in the zone that `clock` has set. The clock is a member, so it is
    // in place before this body runs.
    s.time_of_start = static_cast<std::uint32_t>(make_time(start));
    s.elements = 120;
    s.categories = 4;
    s.today = 60;
    // Decimal figures are printed to two places: 2.0 gives "2.00", 583.333 gives "583.33", 3.456
    // gives "3.46", 3.2149 gives "3.21" and 16.1929 gives "16.19".
    s.per_day = 2.0f;
    s.total_rp = 70000;
    s.max_rp = 127;
    s.avg_rp = 583.333f;
    s.avg_gr = 3.456f;
    s.ann_cases = 1743;
    s.user_cases = 200;
    figures.queued = 15;
    // Entry 0 is today, giving "Due today: 7". The following entries are summed, 0 + 3, giving 3.
    figures.forecast = {7, 0, 3};
    figures.test_error = 3.2149f;
    figures.test_error_threshold = 16.1929f;
  }

  // A POSIX TZ rule with daylight saving, so rendered local times do not depend on the host's
  // zone.
  testing::fixed_clock clock{"CET-1CEST,M3.5.0,M10.5.0/3"};
  statistics_figures figures;
};

// What a learner counts comes first; the technical figures follow under
// their heading, decimals with the language's mark.
TEST_F(statistics_page, EveryFigureInBothLanguages) {
  EXPECT_EQ(statistics_text(figures, text_language::english),
            "Items: 120 (waiting in the queue: 15)\n"
            "Reviews done: 70000\n"
            "Due today: 7\n"
            "Due in the next 7 days: 3\n"
            "\n"
            "Details\n"
            "Database started: 5 March 2007, 09:07 (day 60)\n"
            "Categories: 4\n"
            "New items per day: 2.00\n"
            "Most reviews of one item: 127\n"
            "Mean reviews per item: 583.33\n"
            "Mean grade: 3.46\n"
            "Training cases of the network: 1743 (from your grades: 200)\n"
            "Test error: 3.21 (threshold 16.19)");
  // The same figures in Polish, with a comma as the decimal mark.
  EXPECT_EQ(statistics_text(figures, text_language::polish),
            "Elementy: 120 (czekające w kolejce: 15)\n"
            "Wykonane powtórki: 70000\n"
            "Do powtórki dziś: 7\n"
            "Do powtórki w następnych 7 dniach: 3\n"
            "\n"
            "Szczegóły\n"
            "Początek bazy: 5 marca 2007, 09:07 (dzień 60)\n"
            "Kategorie: 4\n"
            "Nowe elementy na dzień: 2,00\n"
            "Najwięcej powtórek jednego elementu: 127\n"
            "Średnia liczba powtórek elementu: 583,33\n"
            "Średnia ocena: 3,46\n"
            "Przypadki do uczenia sieci: 1743 (z Twoich ocen: 200)\n"
            "Błąd testowy: 3,21 (próg 16,19)");
}

// The week after today is summed; the rest of the forecast is only drawn.
TEST_F(statistics_page, TheWeekAfterTodayIsSummedFromTheForecast) {
  const struct {
    std::vector<std::uint32_t> forecast;
    const char* today;
    const char* week;
  } cases[] = {
      {{}, "Due today: 0\n", "Due in the next 7 days: 0\n"},
      {{5}, "Due today: 5\n", "Due in the next 7 days: 0\n"},
      {{1, 1, 1, 1, 1, 1, 1, 1, 100}, "Due today: 1\n", "Due in the next 7 days: 7\n"},
  };
  for (const auto& c : cases) {
    figures.forecast = c.forecast;
    const std::string text = statistics_text(figures, text_language::english);
    EXPECT_NE(text.find(c.today), std::string::npos) << text;
    EXPECT_NE(text.find(c.week), std::string::npos) << text;
  }
}

TEST_F(statistics_page, EmptyDatabaseShowsZeros) {
  // Value-initialised figures, so every count is 0 and the start time is 0.
  figures = statistics_figures{};
  const std::string text = statistics_text(figures, text_language::english);
  EXPECT_EQ(text.substr(0, text.find('\n')), "Items: 0 (waiting in the queue: 0)");
  // Time 0 is 1970-01-01 00:00 UTC, one hour later in the fixed zone.
  EXPECT_NE(text.find("Database started: 1 January 1970, 01:00 (day 0)\n"), std::string::npos);
  EXPECT_NE(text.find("New items per day: 0.00\n"), std::string::npos);
  EXPECT_NE(text.find("Mean grade: 0.00\n"), std::string::npos);
}

TEST_F(statistics_page, DialogShowsTheWholePageAtItsOwnSizeAndEnterCloses) {
  QWidget window;
  // The window has a size of its own so the test can tell the dialog's size apart from it.
  window.setGeometry(100, 80, 420, 560);
  statistics_dialog dialog(&window, figures, text_language::polish);
  EXPECT_NE(dialog.size(), window.size()) << "its own size, not the window's";
  EXPECT_EQ(dialog.page()->toPlainText().toStdString(),
            statistics_text(figures, text_language::polish));
  EXPECT_EQ(dialog.chart()->counts(), figures.forecast);
  EXPECT_TRUE(dialog.page()->isReadOnly());

  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60000));
  // A maximum of 0 means there is nothing to scroll.
  EXPECT_EQ(dialog.page()->verticalScrollBar()->maximum(), 0) << "the text whole";
  EXPECT_EQ(dialog.page()->horizontalScrollBar()->maximum(), 0) << "the text whole";
  dialog.activateWindow();
  EXPECT_EQ(QApplication::focusWidget(), dialog.page());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog.ok_button());
  // Return is sent to the text page, not the button, so the dialog's default button is what
  // accepts it.
  QTest::keyClick(dialog.page(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace mnemara
