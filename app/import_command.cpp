#include "app/import_command.h"

#include "import/file_import.h"
#include "platform/error_log.h"

namespace mnemara::app {

void import_chosen_file(learning_session& session, review_screen& screen, const settings& s,
                        const std::string& file) {
  import_request request;
  request.file = file;
  request.default_category = static_cast<std::uint16_t>(s.acs3);
  const import_report report = import_file(session, request);
  for (const std::string& warning : report.warnings)
    error_log("Warning: import: %s\n", warning.c_str());
  // Going idle again shows the line and enables the mode buttons by the new counts.
  screen.go_idle(report.line);
}

}  // namespace mnemara::app
