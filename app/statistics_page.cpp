/*
 * Fills statistics_figures from the session: database statistics, queued count, forecast reviews
 * over forecast_default_days, and the network's test error with its threshold.
 */
#include "app/statistics_page.h"

#include "session/learning_session.h"

namespace mnemara::app {

statistics_figures statistics_page_figures(learning_session& session) {
  statistics_figures figures;
  figures.database = session.statistics();
  figures.queued = session.counts().queued;
  figures.forecast = session.forecast(forecast_default_days).reviews;
  const network_health health = session.health();
  figures.test_error = health.test_error;
  figures.test_error_threshold = health.threshold;
  return figures;
}

}  // namespace mnemara::app
