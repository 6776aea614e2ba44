// The load ahead and the network's health, for the forecast views.
#include "core/today.h"
#include "predict/forecast.h"
#include "predict/network.h"
#include "predict/prediction.h"
#include "session/learning_session.h"

namespace mnemara {

review_forecast_days learning_session::forecast(int days) const {
  review_forecast_days forecast;
  if (!is_open()) return forecast;
  forecast.today = get_today();
  forecast.reviews = review_forecast(days);
  forecast.dates.reserve(forecast.reviews.size());
  for (std::size_t offset = 0; offset < forecast.reviews.size(); ++offset)
    forecast.dates.push_back(forecast_date(static_cast<int>(offset)));
  return forecast;
}

network_health learning_session::health() const {
  if (!ann_initialised()) return {};
  // The same figure the statistics show: a test runs only before the first.
  const float error = TestError > 0.0f ? TestError : ann_test_error();
  return {error, ann_threshold()};
}

}  // namespace mnemara
