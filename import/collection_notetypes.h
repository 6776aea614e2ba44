// A collection's note types with their fields and templates, and its decks'
// names: JSON in the col row of the older schema, tables with protobuf
// blobs in the current one (fields and templates joined through notetypes:
// a package keeps rows of stock types it does not hold).
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "import/package_collection.h"
#include "platform/bilingual_text.h"

struct sqlite3;

namespace mnemara {

// col.models: {"id": {"name", "type" (1 cloze), "flds": [{"name", "ord"}],
// "tmpls": [{"name", "ord", "qfmt", "afmt"}]}, ...}.
bool read_notetype_json(const std::string& json, std::map<std::int64_t, package_notetype>& out,
                        bilingual_text& failure);

// The tables notetypes, fields and templates.
bool read_notetype_tables(sqlite3* db, std::map<std::int64_t, package_notetype>& out,
                          bilingual_text& failure);

// col.decks: {"id": {"name": "a::b", ...}, ...}.
bool read_deck_json(const std::string& json, std::map<std::int64_t, std::string>& decks,
                    bilingual_text& failure);

// The table decks, the levels of a name separated by 0x1f.
bool read_deck_table(sqlite3* db, std::map<std::int64_t, std::string>& decks,
                     bilingual_text& failure);

}  // namespace mnemara
