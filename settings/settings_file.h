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

// The file as QSettings for writing, or nothing when it cannot be written.
// Before anything is written the file exists with mode 0600 (its folder is
// created with 0700): QSettings replaces the file by a temporary that takes
// over the existing file's permissions, so the key never sits in a file that
// others can read, not even for a moment.
std::unique_ptr<QSettings> open_settings_for_writing(const std::string& path);

// Writes out what was set; false when the file could not be written.
bool finish_writing(QSettings& settings);

}  // namespace mnemara
