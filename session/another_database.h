// The question asked before an import or export replaces the database on
// the other side.
#pragma once

#include <string>

#include "platform/bilingual_text.h"
#include "sync/sync_result_text.h"

namespace mnemara {

// The question with the start dates of both databases; `result` is the
// run's negative result, minus the server database's start time. Needs an
// open database.
std::string another_database_question_text(sync_command command, int result,
                                           text_language language);

}  // namespace mnemara
