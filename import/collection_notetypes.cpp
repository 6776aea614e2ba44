/*
 * Reads note types and deck names from a package's collection into maps keyed by id, from JSON
 * text or from SQLite tables. The JSON readers fail only when the text is not a JSON object, and
 * skip entries whose key is no number or whose value is no object. The table readers run their
 * queries in order and stop at the first SQLite error; rows whose blob does not decode are skipped
 * and reported once all rows were read. After a table reader fails, the map may hold the rows read
 * before.
 */
#include "import/collection_notetypes.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "import/import_texts.h"
#include "import/package_blobs.h"
#include "import/sqlite_rows.h"

namespace mnemara {
namespace {

std::optional<std::int64_t> id_of(const std::string& key) {
  try {
    // std::stoll throws on a key with no leading number or one outside int64; both are caught
    // below.
    return std::stoll(key);
  } catch (const std::exception&) {
    return std::nullopt;  // a key that is no id names nothing a card uses
  }
}

std::string string_of(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

int ord_of(const nlohmann::json& object) {
  const auto found = object.find("ord");
  // A missing or non-integer ord counts as 0.
  return found != object.end() && found->is_number_integer() ? found->get<int>() : 0;
}

// The objects of a JSON list ordered by their "ord" (stable: without one,
// as listed).
std::vector<nlohmann::json> by_ord(const nlohmann::json& model, const char* key) {
  std::vector<nlohmann::json> items;
  const auto list = model.find(key);
  if (list == model.end() || !list->is_array()) return items;
  for (const nlohmann::json& item : *list)
    if (item.is_object()) items.push_back(item);
  // Stable, so equal ords, the 0 of objects without one included, keep their listed order: ords 1,
  // none, 0 give none, 0, 1.
  std::stable_sort(
      items.begin(), items.end(),
      [](const nlohmann::json& a, const nlohmann::json& b) { return ord_of(a) < ord_of(b); });
  return items;
}

package_notetype notetype_from_json(const nlohmann::json& model) {
  package_notetype type;
  type.name = string_of(model, "name");
  const auto kind = model.find("type");
  // Only type 1 is cloze; a missing or other type gives a standard note type.
  type.cloze = kind != model.end() && kind->is_number_integer() && kind->get<int>() == 1;
  for (const nlohmann::json& field : by_ord(model, "flds"))
    type.fields.push_back(string_of(field, "name"));
  for (const nlohmann::json& card : by_ord(model, "tmpls"))
    type.templates.push_back(
        {ord_of(card), string_of(card, "name"), string_of(card, "qfmt"), string_of(card, "afmt")});
  return type;
}

std::optional<nlohmann::json> json_object(const std::string& json, bilingual_text unreadable,
                                          bilingual_text& failure) {
  // Parsing without exceptions yields a discarded value on bad text, which is no object, so bad
  // text and valid JSON of another kind fail alike.
  nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
  if (parsed.is_object()) return parsed;
  failure = unreadable;
  return std::nullopt;
}

}  // namespace

bool read_notetype_json(const std::string& json, std::map<std::int64_t, package_notetype>& out,
                        bilingual_text& failure) {
  const std::optional<nlohmann::json> models =
      json_object(json, import_text::collection_bad_notetypes, failure);
  if (!models) return false;
  for (const auto& [key, model] : models->items()) {
    const std::optional<std::int64_t> id = id_of(key);
    // Assignment replaces any entry already in `out` under that id.
    if (id && model.is_object()) out[*id] = notetype_from_json(model);
  }
  return true;
}

bool read_notetype_tables(sqlite3* db, std::map<std::int64_t, package_notetype>& out,
                          bilingual_text& failure) {
  // A damaged blob is remembered and the rows read on: SQLite's own errors
  // come first.
  bool damaged = false;
  const auto note_damage = [&damaged] { damaged = true; };
  // Chained with &&, so a query runs only when the ones before it read through.
  const bool read =
      each_row(
          db, "SELECT id, name, config FROM notetypes",
          [&](sqlite3_stmt* row) {
            std::string why;
            const std::optional<bool> cloze = is_cloze_notetype(column_blob(row, 2), why);
            if (!cloze) return note_damage();
            // operator[] makes the entry that later rows for this id add fields and templates to.
            package_notetype& type = out[column_int64(row, 0)];
            type.name = column_text(row, 1);
            type.cloze = *cloze;
          },
          failure) &&
      each_row(
          db,
          "SELECT f.ntid, f.name, f.config FROM fields f JOIN notetypes n ON n.id = f.ntid "
          "ORDER BY f.ntid, f.ord",
          [&](sqlite3_stmt* row) {
            std::string why;
            if (!is_message(column_blob(row, 2), why)) return note_damage();
            // ORDER BY f.ord lets push_back keep each type's fields in ord order; the blob is only
            // checked, the name comes from its column.
            out[column_int64(row, 0)].fields.push_back(column_text(row, 1));
          },
          failure) &&
      each_row(
          db,
          "SELECT t.ntid, t.ord, t.name, t.config FROM templates t JOIN notetypes n "
          "ON n.id = t.ntid ORDER BY t.ntid, t.ord",
          [&](sqlite3_stmt* row) {
            std::string why;
            // The front and back formats come from the blob, the ord and name from columns.
            std::optional<template_formats> formats = card_template(column_blob(row, 3), why);
            if (!formats) return note_damage();
            out[column_int64(row, 0)].templates.push_back({column_int(row, 1), column_text(row, 2),
                                                           std::move(formats->front),
                                                           std::move(formats->back)});
          },
          failure);
  // Setting the text only when every query succeeded keeps an SQLite error's own message; a
  // damaged row still makes the call fail.
  if (read && damaged) failure = import_text::collection_bad_notetypes;
  return read && !damaged;
}

bool read_deck_json(const std::string& json, std::map<std::int64_t, std::string>& decks,
                    bilingual_text& failure) {
  const std::optional<nlohmann::json> parsed =
      json_object(json, import_text::collection_bad_decks, failure);
  if (!parsed) return false;
  for (const auto& [key, deck] : parsed->items()) {
    const std::optional<std::int64_t> id = id_of(key);
    // A deck without a string name is skipped.
    if (id && deck.is_object() && deck.contains("name") && deck["name"].is_string())
      decks[*id] = deck["name"].get<std::string>();
  }
  return true;
}

bool read_deck_table(sqlite3* db, std::map<std::int64_t, std::string>& decks,
                     bilingual_text& failure) {
  bool damaged = false;
  const bool read = each_row(
      db, "SELECT id, name, kind FROM decks",
      [&](sqlite3_stmt* row) {
        std::string why;
        // The kind blob is only checked; a damaged one skips this deck and fails the call after
        // all rows.
        if (!is_message(column_blob(row, 2), why)) {
          damaged = true;
          return;
        }
        std::string name = column_text(row, 1);
        // Each 0x1f becomes "::": a name stored as a, 0x1f, b comes out as a::b, the form
        // col.decks holds.
        for (std::size_t at; (at = name.find('\x1f')) != std::string::npos;)
          name.replace(at, 1, "::");
        decks[column_int64(row, 0)] = std::move(name);
      },
      failure);
  if (read && damaged) failure = import_text::collection_bad_decks;
  return read && !damaged;
}

}  // namespace mnemara
