// Opening the settings file. Reading accepts whatever is there; writing keeps
// the file readable by its owner only, since it holds the sync key.
#pragma once

#include <QSettings>
#include <memory>
#include <string>

namespace mnemara {

// The file as QSettings for reading, or nothing when it cannot hold settings:
// it is not a regular file (a FIFO would stall the reader) or is implausibly
// large. A missing file opens as an empty one.
std::unique_ptr<QSettings> open_settings_for_reading(const std::string& path);

// Settings being written: a private copy of the file (mode 0600, beside it)
// holding its values, which finish_writing renames over the file. QSettings
// would replace the file through a rename of its own that no test can make
// fail; ours goes through platform/files.h.
class settings_draft : public QSettings {
 public:
  settings_draft(const std::string& draft, std::string target);

  const std::string& draft() const { return draft_; }
  const std::string& target() const { return target_; }

 private:
  std::string draft_;
  std::string target_;
};

// The file opened for writing, or nothing when it cannot be written. Its
// folder is created with mode 0700; the key never sits in a file that others
// can read, not even for a moment.
std::unique_ptr<settings_draft> open_settings_for_writing(const std::string& path);

// Writes out what was set, forces it to storage and renames it over the
// file; false when any step failed, and then the file is as it was and the
// draft is gone.
bool finish_writing(settings_draft& settings);

}  // namespace mnemara
