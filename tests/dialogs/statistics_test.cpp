#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <string>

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
    s.time_of_start = static_cast<std::uint32_t>(make_time(start));
    s.elements = 120;
    s.categories = 4;
    s.today = 60;
    s.per_day = 2.0f;
    s.total_rp = 70000;
    s.max_rp = 127;
    s.avg_rp = 583.333f;
    s.avg_gr = 3.456f;
    s.ann_cases = 1743;
    s.user_cases = 200;
    figures.queued = 15;
    figures.forecast = {7, 0, 3};
    figures.test_error = 3.2149f;
    figures.test_error_threshold = 16.1929f;
  }

  testing::fixed_clock clock{"CET-1CEST,M3.5.0,M10.5.0/3"};
  statistics_figures figures;
};

TEST_F(statistics_page, EveryFigureInBothLanguages) {
  EXPECT_EQ(statistics_text(figures, text_language::english),
            "First run: 2007-03-05 09:07\n"
            "Items: 120; in queue: 15\n"
            "categories: 4; days: 60\n"
            "New items per day: 2.00\n"
            "\n"
            "Sum of all scheduled-and-executed reviews: 70000\n"
            "Max scheduled-and-executed reviews of an item so far: 127\n"
            "Mean number of reviews per item: 583.33\n"
            "Mean grade: 3.46\n"
            "\n"
            "Unique feedback cases to train ANN: 1743 (from user: 200)");
  EXPECT_EQ(statistics_text(figures, text_language::polish),
            "Start bazy: 2007-03-05 09:07\n"
            "Jednostek: 120; w kolejce: 15\n"
            "kategorii: 4; dni: 60\n"
            "Nowych jednostek na dzień: 2.00\n"
            "\n"
            "Wszystkich wyznaczonych-i-przerobionych powtórek: 70000\n"
            "Maks. liczba wyznaczonych-i-przerobionych powtórek jednostki: 127\n"
            "Średnia liczba powtórek na jednostkę: 583.33\n"
            "Średnia ocena: 3.46\n"
            "\n"
            "Unikalnych informacji do trenowania SNN: 1743 (od użytkownika: 200)");
}

TEST_F(statistics_page, TestErrorBesideItsThreshold) {
  EXPECT_EQ(test_error_text(figures, text_language::english), "Test error: 3.21 (threshold 16.19)");
  EXPECT_EQ(test_error_text(figures, text_language::polish), "Błąd testowy: 3.21 (próg 16.19)");
}

TEST_F(statistics_page, EmptyDatabaseShowsZeros) {
  figures = statistics_figures{};
  const std::string text = statistics_text(figures, text_language::english);
  // Time 0 is 1970-01-01 00:00 UTC, one hour later in the fixed zone.
  EXPECT_EQ(text.substr(0, text.find('\n')), "First run: 1970-01-01 01:00");
  EXPECT_NE(text.find("New items per day: 0.00\n"), std::string::npos);
  EXPECT_NE(text.find("Mean grade: 0.00\n"), std::string::npos);
}

TEST(first_run_text, RearrangesTheTimeText) {
  const struct {
    const char* time_text;
    const char* expected;
  } cases[] = {
      {"Mon Mar 05 09:07:41 2007\r\n", "2007-03-05 09:07"},
      {"Thu Jan 01 00:00:00 1970\r\n", "1970-01-01 00:00"},
      {"Sun Dec 31 23:59:59 2006\r\n", "2006-12-31 23:59"},
      {"Tue Oct 08 18:30:00 2024", "2024-10-08 18:30"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(first_run_text(c.time_text), c.expected) << c.time_text;
}

TEST_F(statistics_page, DialogShowsThePageOverTheWindowAndEnterCloses) {
  QWidget window;
  window.setGeometry(100, 80, 420, 560);
  statistics_dialog dialog(&window, figures, text_language::polish);
  EXPECT_EQ(dialog.geometry(), window.geometry());
  EXPECT_EQ(
      dialog.page()->toPlainText().toStdString(),
      statistics_text(figures, text_language::polish) + "\n\nBłąd testowy: 3.21 (próg 16.19)");
  EXPECT_EQ(dialog.chart()->counts(), figures.forecast);
  EXPECT_TRUE(dialog.page()->isReadOnly());

  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60000));
  dialog.activateWindow();
  EXPECT_EQ(QApplication::focusWidget(), dialog.page());
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), dialog.ok_button());
  QTest::keyClick(dialog.page(), Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace mnemara
