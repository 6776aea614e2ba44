// Small packages made in the test, from one description in either layout:
// the older one (an SQLite collection with the tables and JSON columns col,
// notes, cards, revlog; media files as they are and a JSON "media" map) or
// the current one (the schema with tables of note types, fields, templates,
// decks and config holding protobuf blobs, a "unicase" collation on their
// names and deck levels split by 0x1f; the collection, each media file and
// a protobuf "media" list in zstd frames without a content size; a "meta"
// member and a placeholder collection.anki2).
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

struct fixture_template {
  std::string name;
  std::string front;
  std::string back;
};

struct fixture_notetype {
  std::string name = "Basic";
  bool cloze = false;
  std::vector<std::string> fields{"Front", "Back"};
  std::vector<fixture_template> templates{{"Card 1", "{{Front}}", "{{Back}}"}};
};

// The stock note types, as their names and the templates' shape go.
fixture_notetype basic_type();
fixture_notetype reversed_type();           // "Basic (and reversed card)"
fixture_notetype optional_reversed_type();  // the third field "Add Reverse" makes the second card
fixture_notetype typed_answer_type();       // "Basic (type in the answer)"
fixture_notetype cloze_type();              // fields Text and Back Extra

struct fixture_note {
  std::int64_t id = 0;
  std::string fields;  // joined by 0x1f
  std::int64_t notetype = 1;
};

enum class package_layout {
  anki2,    // the oldest: collection.anki2 alone
  anki21,   // collection.anki21, as written with "Support older versions"
  current,  // meta, collection.anki21b and the placeholder collection.anki2
};

struct fixture_package {
  std::int64_t created = 0;  // col.crt
  std::map<std::int64_t, fixture_notetype> notetypes{{1, {}}};
  std::map<std::int64_t, std::string> decks{{1, "Default"}};  // levels split by "::"
  std::vector<fixture_note> notes;
  std::vector<fixture_card> cards;  // card i has id first_card + i
  std::int64_t first_card = 1000;
  std::map<std::size_t, std::vector<fixture_review>> reviews;  // by card index
  // Media files by name; the map gives them the numbers "0", "1", ...
  std::vector<std::pair<std::string, std::string>> media;
  package_layout layout = package_layout::anki2;
  // col.conf in the older layouts; in the current one each key is a row of
  // the config table.
  std::string conf = R"({"schedVer": 2})";
};

// The SQLite bytes of the collection, in the package's layout (uncompressed).
std::string collection_bytes(const fixture_package& package, const std::string& scratch_file);

// `bytes` in one zstd frame of level 3, without checksum or content size.
std::string zstd_frame(const std::string& bytes);

// A zip of these entries, name -> bytes; deflated, or `stored` as they are
// as the current format has them.
void write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& entries,
               bool stored = false);

// The whole package: collection, media files and the media map.
void write_package(const fixture_package& package, const std::string& path);

}  // namespace mnemara::testing
