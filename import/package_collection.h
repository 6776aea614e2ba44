// What an import needs from a package's collection (an SQLite database with
// the tables col, notes, cards and revlog; its note types and decks as JSON
// in col, or in the current schema in tables of their own with protobuf
// blobs), read at once so that nothing is added from a collection that
// turns out damaged halfway. Both schemas give the same values.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/bilingual_text.h"

namespace mnemara {

struct package_note {
  std::int64_t id = 0;        // its creation time in milliseconds
  std::string fields;         // separated by 0x1f, in the order of its note type's
  std::int64_t notetype = 0;  // a key of package_collection::notetypes
};

struct package_template {
  int ord = 0;  // the card's ord for a normal note type
  std::string name;
  std::string front;  // the question's template
  std::string back;   // the answer's template
  bool operator==(const package_template&) const = default;
};

struct package_notetype {
  std::string name;
  bool cloze = false;               // one card per cloze number, all from its first template
  std::vector<std::string> fields;  // names, in the order of a note's fields
  std::vector<package_template> templates;  // by ord
  bool operator==(const package_notetype&) const = default;
};

enum class card_type { fresh = 0, learning = 1, review = 2, relearning = 3 };

struct package_card {
  std::int64_t id = 0;
  std::int64_t note = 0;
  std::int64_t deck = 0;  // the original deck of a card in a filtered deck
  int ord = 0;
  int type = 0;          // a card_type
  int queue = 0;         // -1 suspended, -2 and -3 buried
  std::int64_t due = 0;  // a day of the collection, or for a learning step a time value
  std::int64_t ivl = 0;  // days; negative: seconds of a learning step
  std::int64_t reps = 0;
};

struct package_review {
  std::int64_t time_ms = 0;
  int ease = 0;  // 1-4, the answer button; 0: a rescheduling, not an answer
  std::int64_t last_ivl = 0;
  int type = 0;  // 0 learning, 1 review, 2 relearning, 3 filtered, 4 rescheduled
};

// How the collection counts its days and its answers, from col.conf or, in
// the newer schema, the config table.
struct package_rules {
  int scheduler = 2;                   // schedVer; 1 when an older collection does not say
  int rollover = 4;                    // the hour its day starts
  std::optional<int> creation_offset;  // creationOffset: minutes west of UTC where it was made
  std::optional<int> local_offset;     // localOffset: minutes west of UTC where it was used
};

struct package_collection {
  std::int64_t created = 0;  // col.crt: day 0 of its due days
  package_rules rules;
  std::map<std::int64_t, package_notetype> notetypes;           // by id
  std::map<std::int64_t, std::string> decks;                    // id -> "a::b::c"
  std::vector<package_note> notes;                              // by id
  std::multimap<std::int64_t, package_card> cards;              // by note, in ord order
  std::map<std::int64_t, std::vector<package_review>> reviews;  // by card, in time order
};

// The collection in the file, opened read-only; none with `failure` set when
// it is not one or is damaged.
std::optional<package_collection> read_collection(const std::string& path, bilingual_text& failure);

}  // namespace mnemara
