#include "import/package_collection.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>

#include "import/collection_notetypes.h"
#include "import/import_texts.h"
#include "import/sqlite_rows.h"
#include "import/unicase_collation.h"

namespace mnemara {
namespace {

// Lets `database` close the handle on every return path, including the one where opening failed.
struct close_database {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using database = std::unique_ptr<sqlite3, close_database>;

// A number of the config within [least, most], none when it is no number.
std::optional<int> int_value(const nlohmann::json& value, int least, int most) {
  // Accepts any JSON number and clamps it before truncating toward zero: schedVer 5 becomes 3 and
  // 2.7 becomes 2.
  if (!value.is_number()) return std::nullopt;
  return static_cast<int>(
      std::clamp(value.get<double>(), static_cast<double>(least), static_cast<double>(most)));
}

void read_rule(const std::string& key, const nlohmann::json& value, package_rules& rules) {
  constexpr int minutes_a_day = 24 * 60;
  // A non-number keeps the scheduler or rollover already set, while a non-number offset below
  // resets that offset to none.
  if (key == "schedVer") rules.scheduler = int_value(value, 1, 3).value_or(rules.scheduler);
  if (key == "rollover") rules.rollover = int_value(value, 0, 23).value_or(rules.rollover);
  if (key == "creationOffset")
    rules.creation_offset = int_value(value, -minutes_a_day, minutes_a_day);
  if (key == "localOffset") rules.local_offset = int_value(value, -minutes_a_day, minutes_a_day);
}

// col.conf: {"schedVer": 2, "rollover": 4, ...}; a collection that names no
// scheduler there is of the first one.
void read_conf(const std::string& json, package_rules& rules) {
  // Parsing without exceptions turns malformed JSON into a discarded value, which is not an
  // object, so the defaults stay.
  const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (!parsed.is_object()) return;
  // Set only once conf is a real object, so an object without schedVer means scheduler 1. An empty
  // or broken conf keeps the default of 2.
  rules.scheduler = 1;
  for (const auto& [key, value] : parsed.items()) read_rule(key, value, rules);
}

// The newer schema's config table: one JSON value per key.
void read_config_table(sqlite3* db, package_rules& rules) {
  // Its failure is dropped: a collection without a config table simply keeps the rules from
  // col.conf.
  bilingual_text ignored;
  each_row(
      // No WHERE: comparing its key column needs the collation it names.
      db, "SELECT KEY, val FROM config",
      [&](sqlite3_stmt* row) {
        // A value that is not valid JSON parses as discarded and counts as no number in read_rule.
        const nlohmann::json value = nlohmann::json::parse(column_text(row, 1), nullptr, false);
        read_rule(column_text(row, 0), value, rules);
      },
      ignored);
}

bool is_intact(sqlite3* db, bilingual_text& failure) {
  std::string verdict;
  // quick_check(1) returns one row: "ok" when no problem is found, otherwise the first problem
  // found.
  if (!each_row(
          db, "PRAGMA quick_check(1)", [&](sqlite3_stmt* row) { verdict = column_text(row, 0); },
          failure))
    return false;
  if (verdict == "ok") return true;
  failure = import_text::collection_damaged;
  return false;
}

// The note types and decks, from col's JSON or, when that is empty as in
// the current schema, from their tables.
bool read_notetypes_and_decks(sqlite3* db, const std::string& models, const std::string& decks,
                              package_collection& collection, bilingual_text& failure) {
  // Empty `models` marks the current schema, whose note types and decks live in tables. With JSON
  // models, an empty decks string leaves the deck map empty instead of failing.
  if (models.empty())
    return read_notetype_tables(db, collection.notetypes, failure) &&
           read_deck_table(db, collection.decks, failure);
  return read_notetype_json(models, collection.notetypes, failure) &&
         (decks.empty() || read_deck_json(decks, collection.decks, failure));
}

}  // namespace

std::optional<package_collection> read_collection(const std::string& path,
                                                  bilingual_text& failure) {
  sqlite3* raw = nullptr;
  // sqlite3_open_v2 usually hands back a handle even when it fails; it is wrapped first so that it
  // is closed and its message can be read.
  const int opened = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr);
  const database db(raw);
  if (opened != SQLITE_OK) {
    failure = raw ? sqlite_fault(raw) : import_text::collection_unreadable;
    return std::nullopt;
  }
  // Registered before any query runs, since the database's columns may name this collation.
  if (!register_unicase(db.get())) {
    failure = import_text::collection_unreadable;
    return std::nullopt;
  }
  // `failure` comes from is_intact, either the query's own fault or collection_damaged.
  if (!is_intact(db.get(), failure)) return std::nullopt;
  package_collection collection;
  std::string models;
  std::string decks;
  std::string conf;
  bool has_col = false;
  // The && chain runs each query only if the previous one succeeded, and `failure` holds the first
  // fault.
  bool read =
      each_row(
          db.get(), "SELECT crt, models, decks, conf FROM col LIMIT 1",
          [&](sqlite3_stmt* row) {
            has_col = true;
            collection.created = column_int64(row, 0);
            models = column_text(row, 1);
            decks = column_text(row, 2);
            conf = column_text(row, 3);
          },
          failure) &&
      each_row(
          db.get(), "SELECT id, flds, mid FROM notes ORDER BY id",
          [&](sqlite3_stmt* row) {
            // The note id is in milliseconds and ORDER BY id keeps `notes` in that order.
            collection.notes.push_back(
                {column_int64(row, 0), column_text(row, 1), column_int64(row, 2)});
          },
          failure) &&
      each_row(
          db.get(),
          "SELECT id, nid, did, ord, type, queue, due, ivl, reps, odid, odue FROM cards "
          "ORDER BY nid, ord, id",
          [&](sqlite3_stmt* row) {
            package_card card{column_int64(row, 0), column_int64(row, 1), column_int64(row, 2),
                              column_int(row, 3),   column_int(row, 4),   column_int(row, 5),
                              column_int64(row, 6), column_int64(row, 7), column_int64(row, 8)};
            // A card in a filtered deck keeps its own deck and day there.
            if (column_int64(row, 9) != 0) {
              // odid and odue are zero for a card outside a filtered deck; a zero odue keeps the
              // card's own due.
              card.deck = column_int64(row, 9);
              if (column_int64(row, 10) != 0) card.due = column_int64(row, 10);
            }
            // A multimap keeps equal keys in insertion order, so the ORDER BY nid, ord, id leaves
            // each note's cards sorted by ord.
            collection.cards.emplace(card.note, card);
          },
          failure) &&
      each_row(
          db.get(), "SELECT cid, id, ease, lastIvl, type FROM revlog ORDER BY cid, id",
          [&](sqlite3_stmt* row) {
            // operator[] creates a card's list on its first review. The order by cid, then id (the
            // time in milliseconds), keeps each list in time order.
            collection.reviews[column_int64(row, 0)].push_back(
                {column_int64(row, 1), column_int(row, 2), column_int64(row, 3),
                 column_int(row, 4)});
          },
          failure);
  // An empty col table is an error of its own; without it `created` and the JSON would silently
  // stay empty.
  if (read && !has_col) {
    failure = import_text::collection_no_record;
    read = false;
  }
  if (!read || !read_notetypes_and_decks(db.get(), models, decks, collection, failure))
    return std::nullopt;
  // conf and then the config table, so for a key both hold, the table's value wins.
  read_conf(conf, collection.rules);
  read_config_table(db.get(), collection.rules);
  return collection;
}

}  // namespace mnemara
