// The settings record: every user setting of the learning program, loaded
// from and saved to the settings file under the names it has there.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sync/login.h"

namespace mnemara {

// Longest texts a value may hold, in UTF-16 code units as the settings file
// counts them; a longer stored value is not read.
constexpr int max_data_dir_chars = 259;
constexpr int max_font_face_chars = 31;
// The account's: as many characters as the login has bytes for.
constexpr int max_regname_chars = static_cast<int>(max_account_name_bytes);
constexpr int max_regkey_chars = static_cast<int>(max_account_key_bytes);
constexpr int max_syncserver_chars = 255;

// A category selection as stored: bit k of byte i selects category 8i + k.
using selection_bits = std::vector<std::uint8_t>;

// Fields in the order of the record; each is named after its value. Texts are
// UTF-8.
struct settings {
  std::string pathtodatadir;     // ends in "/" when it is the default
  std::uint32_t qcleartype = 2;  // 1 ClearType, 0 not, 2 not set by the user
  std::uint32_t acleartype = 2;
  std::string qfontface;  // empty = the system font
  std::string afontface;
  std::string regname;         // sync account name
  std::string regkey;          // sync account key
  std::int32_t qfontsize = 0;  // pixels; 0 = the system font's height
  std::int32_t afontsize = 0;
  std::uint32_t randompick = 0;
  std::optional<selection_bits> acs1;  // scheduled reviews
  std::optional<selection_bits> acs2;  // items from the queue
  std::optional<selection_bits> acs4;  // forced reviews
  // Off: review texts stay read-only until the user turns edit mode on.
  std::uint32_t editmode = 0;
  std::int32_t softlimit = 0;  // reviews per day; 0 = no limit
  // Off: the image viewer opens only when asked, never on top of a review.
  std::uint32_t autoopenimages = 0;
  std::uint32_t mixreviewsfromdifcats = 1;
  std::uint32_t skipmode = 0;
  std::int32_t acs3 = 0;             // category for new items
  std::uint32_t blockbuttons = 350;  // milliseconds
  std::string syncserver;            // "host" or "host:port"; empty = localhost:112
  std::uint32_t relearn = 0;         // failed items come back: 0 later today, 1 tomorrow
};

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
