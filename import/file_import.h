// mnemara import and the window's File > Import from file...: a package
// (.apkg, .colpkg) or a tab-separated file (.tsv, .txt, the rules of
// mnemara add --tsv) into the open database, whole or not at all.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "import/import_plan.h"
#include "session/learning_session.h"

namespace mnemara {

struct import_request {
  std::string file;
  // A path "a/b/c" that every imported category goes under, and the items
  // without one into; none: decks become root categories.
  std::optional<std::string> category;
  // Where items without a category go when there is no `category`.
  std::uint16_t default_category = 0;
};

struct import_report {
  bool imported = false;
  // The summary "Imported N items (...)", or the one line of the refusal.
  std::string line;
  std::vector<std::string> warnings;
  import_counts counts;
};

// The session must be open; the database is changed only when the whole
// file was read, and only saved when the session closes.
import_report import_file(learning_session& session, const import_request& request);

}  // namespace mnemara
