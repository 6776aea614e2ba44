// The settings file: the settings record loaded from and saved to a
// QSettings file under the names it has there.
#pragma once

#include <string>

#include "settings/settings_record.h"

namespace mnemara {

// $XDG_CONFIG_HOME/Mnemara/Mnemara.conf, or ~/.config/Mnemara/Mnemara.conf.
std::string settings_file_path();

// The defaults, overlaid with every value the file holds. A missing or
// unreadable file gives the defaults; a missing, empty or unreadable data
// directory gives the default one.
settings load_settings(const std::string& file = settings_file_path());

// Writes every field, in the record's value order, into a file only its owner
// can read (it holds the sync key). Other values in the file stay. False when
// the file could not be written.
bool save_settings(const settings& s, const std::string& file = settings_file_path());

// Sets pathtodatadir to the documents folder followed by "/mnemaradb/",
// creating the documents folder when it is missing.
void default_data_dir(settings& s);

// Just the data directory, by the rule load_settings applies.
std::string load_data_dir(const std::string& file = settings_file_path());

}  // namespace mnemara
