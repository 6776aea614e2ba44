// A package (.apkg, .colpkg): a zip of collection.anki21 or collection.anki2
// (SQLite), its media files named by number and the "media" map from number
// to name. Read whole into items for import_plan; its media files wait in a
// scratch folder until they are copied.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "import/import_plan.h"
#include "import/media_files.h"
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

struct read_failure {
  bilingual_text what;  // with a %s for the detail, when it has one
  std::string detail;
};

struct package_contents {
  std::vector<planned_item> items;
  std::vector<std::string> warnings;
};

// Reads the package at `path`; media go through `media`, extracted into
// `scratch`. None when the whole package was read.
std::optional<read_failure> read_package(const std::string& path,
                                         const std::filesystem::path& scratch,
                                         media_placement& media, text_language language,
                                         package_contents& contents);

}  // namespace mnemara
