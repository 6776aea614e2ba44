// A package (.apkg, .colpkg): a zip of a collection (SQLite), its media
// files named by number and the "media" map from number to name, in either
// layout (package_members.h). Read whole into items for import_plan; its
// media files wait in a scratch folder until they are copied.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/import_plan.h"
#include "import/media_files.h"
#include "import/package_members.h"
#include "platform/bilingual_text.h"

namespace mnemara {

// A private folder under the system's temporary one, removed with its
// contents at the end.
class scratch_folder {
 public:
  scratch_folder();
  ~scratch_folder();
  scratch_folder(const scratch_folder&) = delete;
  scratch_folder& operator=(const scratch_folder&) = delete;
  // Empty when it could not be made.
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One item per card: its note's fields through its template, the card's
// own schedule and deck.
struct package_contents {
  std::vector<planned_item> items;
  std::vector<std::string> warnings;
  std::size_t empty_cards = 0;  // passed over: nothing of the note shows on the front
};

// Reads the package at `path`; media go through `media`, extracted into
// `scratch`. None when the whole package was read.
std::optional<read_failure> read_package(const std::string& path,
                                         const std::filesystem::path& scratch,
                                         media_placement& media, text_language language,
                                         package_contents& contents);

}  // namespace mnemara
