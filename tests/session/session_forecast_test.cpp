/*
 * Builds a database file by hand and checks what the learning session reports about it: a review
 * forecast by day and the prediction network's health. The clock is set ten days after the file's
 * start time, so today is day 10. The repetition days 2 and 10 count for today, and day 12 counts
 * two days later. With nothing open the forecast is empty. The network reports a zero threshold
 * until start_prediction_engine runs.
 */
#include <gtest/gtest.h>

#include "predict/network.h"
#include "session/learning_session.h"
#include "tests/session/recording_view.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::recording_view;
using session_forecast_test = testing::database_fixture;

TEST_F(session_forecast_test, CountsDatesAndTodayOfTheOpenDatabase) {
  clock.set_local(2007, 3, 1, 12, 0, 0);
  const auto start = static_cast<std::uint32_t>(clock.now());
  clock.set_local(2007, 3, 11, 12, 0, 0);  // day 10
  dir.write("elements.bin", bin_builder()
                                .header(start, 1)
                                .category(0, "root")
                                .element({.tm_t_rpt = 2, .q = "overdue"})
                                .element({.tm_t_rpt = 10, .q = "today"})
                                .element({.tm_t_rpt = 12, .q = "in two days"})
                                .bytes());
  recording_view view;
  learning_session session(view, text_language::english);
  EXPECT_TRUE(session.forecast(30).reviews.empty()) << "nothing open";
  // leave_closed opens the database without starting the prediction engine.
  ASSERT_EQ(session.open(dir.path(), prediction_engine::leave_closed), open_result::opened);
  const review_forecast_days forecast = session.forecast(3);
  EXPECT_EQ(forecast.today, 10);
  // The overdue element is counted into today, which gives today's count of 2.
  EXPECT_EQ(forecast.reviews, (std::vector<std::uint32_t>{2, 0, 1}));
  EXPECT_EQ(forecast.dates, (std::vector<std::string>{"2007-03-11", "2007-03-12", "2007-03-13"}));
  EXPECT_EQ(session.health().threshold, 0.0f) << "the engine is closed";
  session.start_prediction_engine();
  const network_health health = session.health();
  EXPECT_GT(health.test_error, 0.0f);
  EXPECT_EQ(health.threshold, ann_threshold());
  EXPECT_EQ(session.close(), close_result::closed);
}

}  // namespace
}  // namespace mnemara
