// Small packages made in the test: an SQLite collection with the tables and
// JSON columns the packages of that program hold (col, notes, cards,
// revlog), zipped with its media files and their "media" map.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mnemara::testing {

struct fixture_card {
  std::int64_t note = 0;
  std::int64_t deck = 1;
  int ord = 0;
  int type = 0;   // 0 new, 1 learning, 2 review, 3 relearning
  int queue = 0;  // -1 suspended
  std::int64_t due = 0;
  std::int64_t ivl = 0;
  int reps = 0;
};

struct fixture_review {
  std::int64_t time_ms = 0;
  int ease = 3;
  std::int64_t last_ivl = 0;
  int type = 1;
};

struct fixture_package {
  std::int64_t created = 0;  // col.crt
  std::map<std::int64_t, std::string> decks{{1, "Default"}};
  std::vector<std::pair<std::int64_t, std::string>> notes;     // id, fields joined by 0x1f
  std::vector<fixture_card> cards;                             // card i has id 1000 + i
  std::map<std::size_t, std::vector<fixture_review>> reviews;  // by card index
  // Media files by name; the map gives them the numbers "0", "1", ...
  std::vector<std::pair<std::string, std::string>> media;
  std::string collection_name = "collection.anki2";
  std::string conf = R"({"schedVer": 2})";  // col.conf
};

// The SQLite bytes of the collection.
std::string collection_bytes(const fixture_package& package, const std::string& scratch_file);

// A zip of these entries, name -> bytes.
void write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& entries);

// The whole package: collection, media files and the media map.
void write_package(const fixture_package& package, const std::string& path);

}  // namespace mnemara::testing
