// The figures of the Statistics page, gathered from the session when the
// page opens.
#pragma once

#include "session/learning_session.h"
#include "session/statistics_figures.h"

namespace mnemara::app {

statistics_figures statistics_page_figures(learning_session& session);

}  // namespace mnemara::app
