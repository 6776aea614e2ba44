// The settings record: every user setting of the learning program under the
// name it has in the settings file, with the limits of its texts. Plain C++,
// so the session and the layers above it read it without the file store.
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

}  // namespace mnemara
