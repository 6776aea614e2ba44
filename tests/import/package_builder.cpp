/*
 * Builds test packages from one fixture_package description. collection_bytes writes a scratch
 * SQLite file with the older tables and returns its bytes; in the current layout it also adds the
 * protobuf-blob tables, WAL mode and version 18. write_package wraps that collection, the media
 * files and a media map or list into a zip. Protobuf is encoded by hand through varint,
 * varint_field and bytes_field, and blobs and text reach SQL as literals through blob and
 * sql_text, so each statement is one string passed to run. The scratch path is reused:
 * collection_bytes removes it first, and write_package builds the placeholder in the same path
 * after reading the real collection.
 */
#include "tests/import/package_builder.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sqlite3.h>
#include <strings.h>
#include <zip.h>
#include <zstd.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace mnemara::testing {
namespace {

// The older schema's tables, created in both layouts; the current layout leaves col's JSON columns
// empty and adds current_schema beside them.
constexpr const char* schema = R"(
CREATE TABLE col (id integer primary key, crt integer not null, mod integer not null,
  scm integer not null, ver integer not null, dty integer not null, usn integer not null,
  ls integer not null, conf text not null, models text not null, decks text not null,
  dconf text not null, tags text not null);
CREATE TABLE notes (id integer primary key, guid text not null, mid integer not null,
  mod integer not null, usn integer not null, tags text not null, flds text not null,
  sfld integer not null, csum integer not null, flags integer not null, data text not null);
CREATE TABLE cards (id integer primary key, nid integer not null, did integer not null,
  ord integer not null, mod integer not null, usn integer not null, type integer not null,
  queue integer not null, due integer not null, ivl integer not null, factor integer not null,
  reps integer not null, lapses integer not null, left integer not null, odue integer not null,
  odid integer not null, flags integer not null, data text not null);
CREATE TABLE revlog (id integer primary key, cid integer not null, usn integer not null,
  ease integer not null, ivl integer not null, lastIvl integer not null,
  factor integer not null, time integer not null, type integer not null);
CREATE TABLE graves (usn integer not null, oid integer not null, type integer not null);
)";

// The current schema's own tables; the names' indexes need the collation.
constexpr const char* current_schema = R"(
CREATE TABLE notetypes (id integer not null primary key, name text not null collate unicase,
  mtime_secs integer not null, usn integer not null, config blob not null);
CREATE UNIQUE INDEX idx_notetypes_name ON notetypes (name);
CREATE TABLE fields (ntid integer not null, ord integer not null,
  name text not null collate unicase, config blob not null, primary key (ntid, ord))
  without rowid;
CREATE UNIQUE INDEX idx_fields_name_ntid ON fields (name, ntid);
CREATE TABLE templates (ntid integer not null, ord integer not null,
  name text not null collate unicase, mtime_secs integer not null, usn integer not null,
  config blob not null, primary key (ntid, ord)) without rowid;
CREATE UNIQUE INDEX idx_templates_name_ntid ON templates (name, ntid);
CREATE TABLE decks (id integer primary key not null, name text not null collate unicase,
  mtime_secs integer not null, usn integer not null, common blob not null,
  kind blob not null);
CREATE UNIQUE INDEX idx_decks_name ON decks (name);
CREATE TABLE deck_config (id integer primary key not null,
  name text not null collate unicase, mtime_secs integer not null, usn integer not null,
  config blob not null);
CREATE TABLE config (KEY text not null primary key, usn integer not null,
  mtime_secs integer not null, val blob not null) without rowid;
CREATE TABLE tags (tag text not null primary key collate unicase, usn integer not null,
  collapsed boolean not null, config blob null) without rowid;
)";

// Runs one or more statements at once. On failure the gtest assertion reports SQLite's message and
// the SQL, and returns only from this function, so the caller carries on with its next statement.
void run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << "\n"
      << sql;
}

// Quotes text as an SQL string literal by doubling each single quote, so it's becomes 'it''s';
// every other byte, 0x1f included, passes through unchanged.
std::string sql_text(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// A blob literal: x'0a03...'.
std::string blob(const std::string& bytes) {
  // Each byte becomes two lowercase hex digits, high nibble first: byte 0xab gives "ab", and
  // "\x0a\x03" becomes x'0a03'. The cast to unsigned char keeps bytes above 0x7f from giving a
  // negative index.
  static const char* digits = "0123456789abcdef";
  std::string out = "x'";
  for (const char c : bytes) {
    out += digits[static_cast<unsigned char>(c) >> 4];
    out += digits[static_cast<unsigned char>(c) & 15];
  }
  return out + "'";
}

// Protobuf as its writers emit it: fields in order, zero values left out.
std::string varint(std::uint64_t value) {
  std::string out;
  // Seven bits per byte, low bits first, with the high bit set on every byte but the last: 300
  // gives 0xac 0x02.
  for (; value >= 0x80; value >>= 7) out += static_cast<char>((value & 0x7f) | 0x80);
  return out + static_cast<char>(value);
}
std::string varint_field(std::uint32_t number, std::uint64_t value) {
  // The key is the field number shifted left by 3 with wire type 0. A zero value gives no bytes at
  // all, so varint_field(2, 0) adds nothing to a message.
  return value == 0 ? std::string() : varint(std::uint64_t{number} << 3) + varint(value);
}
std::string bytes_field(std::uint32_t number, const std::string& bytes) {
  // Wire type 2: key, then the length as a varint, then the bytes. It is written even when the
  // bytes are empty.
  return varint((std::uint64_t{number} << 3) | 2) + varint(bytes.size()) + bytes;
}

// A stand-in for the real collation: ASCII letters without case is enough
// to build the indexes.
int ascii_unicase(void*, int size_a, const void* a, int size_b, const void* b) {
  // Compares the first min(size_a, size_b) bytes without ASCII case; when those match, the shorter
  // string sorts first, so "ab" comes before "ABC".
  const int common = std::min(size_a, size_b);
  const int order = ::strncasecmp(static_cast<const char*>(a), static_cast<const char*>(b),
                                  static_cast<std::size_t>(common));
  return order != 0 ? order : size_a - size_b;
}

// Returns the raw digest, not hex, as the media list's third field holds it; its length is
// whatever EVP_Digest reports.
std::string sha1(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha1(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), size);
}

// col.models for the older layouts: an object keyed by the note type id as a string. Fields and
// templates are numbered by their position as "ord", and "type" is 1 for cloze and 0 otherwise.
nlohmann::json models_json(const fixture_package& package) {
  nlohmann::json models = nlohmann::json::object();
  for (const auto& [id, type] : package.notetypes) {
    nlohmann::json fields = nlohmann::json::array();
    for (std::size_t i = 0; i < type.fields.size(); ++i)
      fields.push_back({{"name", type.fields[i]}, {"ord", i}});
    nlohmann::json templates = nlohmann::json::array();
    for (std::size_t i = 0; i < type.templates.size(); ++i)
      templates.push_back({{"name", type.templates[i].name},
                           {"ord", i},
                           {"qfmt", type.templates[i].front},
                           {"afmt", type.templates[i].back}});
    models[std::to_string(id)] = {{"id", id},
                                  {"name", type.name},
                                  {"type", type.cloze ? 1 : 0},
                                  {"flds", fields},
                                  {"tmpls", templates}};
  }
  return models;
}

// The five JSON column values of col in schema order (conf, models, decks, dconf, tags), each
// quoted. Every deck is a normal deck (dyn 0) on option group 1, and dconf and tags are empty
// objects.
std::string json_columns(const fixture_package& package) {
  nlohmann::json decks = nlohmann::json::object();
  for (const auto& [id, name] : package.decks)
    decks[std::to_string(id)] = {{"id", id}, {"name", name}, {"dyn", 0}, {"conf", 1}};
  return sql_text(package.conf) + ", " + sql_text(models_json(package).dump()) + ", " +
         sql_text(decks.dump()) + ", " + sql_text("{}") + ", " + sql_text("{}");
}

// In the note type config, field 1 is the cloze kind, dropped when not cloze because zero values
// are left out; field 2 is zero and so absent; field 3 is the CSS. Field rows get a font name and
// size, and template rows carry the front and back formats as fields 1 and 2.
void insert_notetypes(sqlite3* db, const fixture_package& package) {
  for (const auto& [id, type] : package.notetypes) {
    const std::string config = varint_field(1, type.cloze ? 1 : 0) + varint_field(2, 0) +
                               bytes_field(3, ".card { font-family: arial; }");
    run(db, "INSERT INTO notetypes VALUES (" + std::to_string(id) + ", " + sql_text(type.name) +
                ", 0, 0, " + blob(config) + ")");
    for (std::size_t i = 0; i < type.fields.size(); ++i)
      run(db, "INSERT INTO fields VALUES (" + std::to_string(id) + ", " + std::to_string(i) + ", " +
                  sql_text(type.fields[i]) + ", " +
                  blob(bytes_field(3, "Arial") + varint_field(4, 20)) + ")");
    for (std::size_t i = 0; i < type.templates.size(); ++i) {
      const fixture_template& t = type.templates[i];
      run(db, "INSERT INTO templates VALUES (" + std::to_string(id) + ", " + std::to_string(i) +
                  ", " + sql_text(t.name) + ", 0, 0, " +
                  blob(bytes_field(1, t.front) + bytes_field(2, t.back)) + ")");
    }
  }
  // A stock type the package no longer holds leaves rows behind.
  run(db, "INSERT INTO fields VALUES (7777, 0, 'Front', x'')");
  // Note type 7777 has field and template rows but no notetypes row, so a reader must leave these
  // rows out rather than invent a type from them.
  run(db, "INSERT INTO templates VALUES (7777, 0, 'Card 1', 0, 0, " +
              blob(bytes_field(1, "{{Front}} stray") + bytes_field(2, "stray")) + ")");
}

// Runs inside the caller's transaction and fills the current tables from the same description the
// older JSON columns use.
void insert_current_tables(sqlite3* db, const fixture_package& package) {
  run(db, current_schema);
  insert_notetypes(db, package);
  for (auto [id, name] : package.decks) {
    // Replaces each "::" with 0x1f, so "Języki::Polski" is stored as "Języki\x1fPolski". The
    // structured binding copies each pair, so the package's own names are untouched.
    for (std::size_t at; (at = name.find("::")) != std::string::npos;) name.replace(at, 2, "\x1f");
    // kind: normal (1) with its config id (1).
    run(db, "INSERT INTO decks VALUES (" + std::to_string(id) + ", " + sql_text(name) +
                ", 0, 0, x'', " + blob(bytes_field(1, varint_field(1, 1))) + ")");
  }
  // A single options group with id 1, the id every deck's kind blob points to; its blob sets only
  // field 1, to 20.
  run(db, "INSERT INTO deck_config VALUES (1, 'Default', 0, 0, " + blob(varint_field(1, 20)) + ")");
  // Each top-level key of conf becomes one config row whose value is that value's JSON text:
  // "rollover": 5 gives the row rollover with blob x'35'. conf must therefore parse as a JSON
  // object.
  const nlohmann::json conf = nlohmann::json::parse(package.conf);
  for (const auto& [key, value] : conf.items())
    run(db, "INSERT INTO config VALUES (" + sql_text(key) + ", 0, 0, " + blob(value.dump()) + ")");
  // Added after the conf keys; a conf that already holds "sched2021" would collide on the primary
  // key and fail the run assertion.
  run(db, "INSERT INTO config VALUES ('sched2021', 0, 0, " + blob("true") + ")");
}

// Reads the whole file in binary mode, so the SQLite bytes come back unchanged.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// What the current format puts beside its collection for older programs.
std::string placeholder_bytes(const std::string& scratch_file) {
  // One note of the default type, with the update message as its first field and an empty second
  // field, and one card. It is written in the older layout because layout defaults to anki2.
  fixture_package placeholder;
  placeholder.notes = {{1,
                        "Please update to the latest Anki version, then import the "
                        ".colpkg/.apkg file again.\x1f"}};
  // The card keeps its defaults: deck 1, ord 0 and id first_card, 1000.
  placeholder.cards = {{.note = 1}};
  return collection_bytes(placeholder, scratch_file);
}

// Each list entry is field 1 holding a nested message: 1 name, 2 size (absent for an empty file),
// 3 SHA-1. Entries keep package.media's order, so entry i describes the zip member named i.
std::string media_list(const fixture_package& package) {
  std::string list;
  for (const auto& [name, bytes] : package.media)
    list += bytes_field(
        1, bytes_field(1, name) + varint_field(2, bytes.size()) + bytes_field(3, sha1(bytes)));
  return list;
}

}  // namespace

// Each stock type gives its name, cloze flag, fields and templates in order, following the member
// order of fixture_notetype.
fixture_notetype basic_type() {
  return {"Basic",
          false,
          {"Front", "Back"},
          {{"Card 1", "{{Front}}", "{{FrontSide}}<hr id=answer>{{Back}}"}}};
}

fixture_notetype reversed_type() {
  return {"Basic (and reversed card)",
          false,
          {"Front", "Back"},
          {{"Card 1", "{{Front}}", "{{FrontSide}}<hr id=answer>{{Back}}"},
           {"Card 2", "{{Back}}", "{{FrontSide}}<hr id=answer>{{Front}}"}}};
}

fixture_notetype optional_reversed_type() {
  return {"Basic (optional reversed card)",
          false,
          {"Front", "Back", "Add Reverse"},
          {{"Card 1", "{{Front}}", "{{FrontSide}}<hr id=answer>{{Back}}"},
           {"Card 2", "{{#Add Reverse}}{{Back}}{{/Add Reverse}}",
            "{{FrontSide}}<hr id=answer>{{Front}}"}}};
}

fixture_notetype typed_answer_type() {
  return {
      "Basic (type in the answer)",
      false,
      {"Front", "Back"},
      {{"Card 1", "{{Front}}\n\n{{type:Back}}", "{{Front}}\n\n<hr id=answer>\n\n{{type:Back}}"}}};
}

// The only stock type with the cloze flag set. The current layout writes it into config field 1,
// and the older ones write it as "type" 1.
fixture_notetype cloze_type() {
  return {"Cloze",
          true,
          {"Text", "Back Extra"},
          {{"Cloze", "{{cloze:Text}}", "{{cloze:Text}}<br>\n{{Back Extra}}"}}};
}

// The scratch file is removed first so each call starts from a new database, and it is left in
// place afterwards. SQLite failures are reported as test failures, not thrown, and the bytes are
// read after the database is closed.
std::string collection_bytes(const fixture_package& package, const std::string& scratch_file) {
  const bool current = package.layout == package_layout::current;
  std::remove(scratch_file.c_str());
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(scratch_file.c_str(), &db), SQLITE_OK);
  // Registered before any table is created, because the current schema's unicase columns and their
  // unique indexes need it to be built.
  sqlite3_create_collation(db, "unicase", SQLITE_UTF8, nullptr, ascii_unicase);
  // The current format's file says WAL in its header.
  if (current) run(db, "PRAGMA journal_mode=WAL");
  run(db, schema);
  const std::string empty = sql_text("");
  // crt comes from package.created, and ver is 18 for the current layout and 11 for the older
  // ones. In the current layout the five JSON columns are empty strings.
  run(db, "INSERT INTO col VALUES (1, " + std::to_string(package.created) + ", 0, 0, " +
              (current ? "18" : "11") + ", 0, 0, 0, " +
              (current ? empty + ", " + empty + ", " + empty + ", " + empty + ", " + empty
                       : json_columns(package)) +
              ")");
  // One transaction: a generated package of thousands of notes is written at once.
  run(db, "BEGIN");
  // The current tables are filled before the notes and cards, within the same transaction.
  if (current) insert_current_tables(db, package);
  // Each note gets the guid "g" plus its id and its fields as given, so the 0x1f separators reach
  // flds unchanged; sfld and csum stay zero.
  for (const fixture_note& note : package.notes) {
    run(db, "INSERT INTO notes VALUES (" + std::to_string(note.id) + ", 'g" +
                std::to_string(note.id) + "', " + std::to_string(note.notetype) + ", 0, 0, '', " +
                sql_text(note.fields) + ", '', 0, 0, '')");
  }
  // Card i gets id first_card + i. Factor is always 2500, and lapses, left, odue, odid and flags
  // are zero.
  for (std::size_t i = 0; i < package.cards.size(); ++i) {
    const fixture_card& c = package.cards[i];
    run(db, "INSERT INTO cards VALUES (" + std::to_string(package.first_card + i) + ", " +
                std::to_string(c.note) + ", " + std::to_string(c.deck) + ", " +
                std::to_string(c.ord) + ", 0, 0, " + std::to_string(c.type) + ", " +
                std::to_string(c.queue) + ", " + std::to_string(c.due) + ", " +
                std::to_string(c.ivl) + ", 2500, " + std::to_string(c.reps) +
                ", 0, 0, 0, 0, 0, '')");
  }
  // Reviews are keyed by card index, not id: index 2 with first_card 1000 writes cid 1002. time_ms
  // becomes the revlog id, so it must differ across every review in the package.
  for (const auto& [card, reviews] : package.reviews) {
    for (const fixture_review& r : reviews) {
      run(db, "INSERT INTO revlog VALUES (" + std::to_string(r.time_ms) + ", " +
                  std::to_string(package.first_card + card) + ", 0, " + std::to_string(r.ease) +
                  ", 1, " + std::to_string(r.last_ivl) + ", 2500, 5000, " + std::to_string(r.type) +
                  ")");
    }
  }
  // The database is closed only after the commit, so the bytes read next hold every row.
  run(db, "COMMIT");
  sqlite3_close(db);
  return read_file(scratch_file);
}

// Checksum and content size are switched off, so the frame header carries no size. The check below
// confirms that a reader must decompress without knowing the length up front.
std::string zstd_frame(const std::string& bytes) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, 3);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 0);
  ZSTD_CCtx_setParameter(context, ZSTD_c_contentSizeFlag, 0);
  // ZSTD_compressBound is the most one compression of this input can need, so compress2 has room;
  // the string is cut to the real size afterwards.
  std::string frame(ZSTD_compressBound(bytes.size()), '\0');
  const std::size_t size =
      ZSTD_compress2(context, frame.data(), frame.size(), bytes.data(), bytes.size());
  ZSTD_freeCCtx(context);
  EXPECT_FALSE(ZSTD_isError(size));
  frame.resize(size);
  EXPECT_EQ(ZSTD_getFrameContentSize(frame.data(), frame.size()), ZSTD_CONTENTSIZE_UNKNOWN);
  return frame;
}

void write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& entries, bool stored) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr) << code;
  for (const auto& [name, bytes] : entries) {
    // With freep 0 the buffer is neither copied nor freed by libzip, so the entries' bytes must
    // outlive zip_close; the caller's vector does.
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    // ZIP_FL_OVERWRITE replaces an earlier entry of the same name instead of failing.
    const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE);
    ASSERT_GE(index, 0);
    // Stored entries keep their bytes as they are; the others get libzip's default deflate.
    if (stored)
      zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // The archive is only written to disk at zip_close, so its failure is checked here.
  ASSERT_EQ(zip_close(archive), 0);
}

void write_package(const fixture_package& package, const std::string& path) {
  std::vector<std::pair<std::string, std::string>> entries;
  // The collection's bytes are read into memory before the placeholder call overwrites the same
  // scratch file.
  const std::string collection = collection_bytes(package, path + ".sqlite");
  if (package.layout == package_layout::current) {
    // meta holds field 1 = 3, the value package_version reads back.
    entries.emplace_back("meta", "\x08\x03");
    entries.emplace_back("collection.anki21b", zstd_frame(collection));
    entries.emplace_back("collection.anki2", placeholder_bytes(path + ".sqlite"));
    // Current layout: media members are named by index and each sits in its own zstd frame; the
    // media list, in the same order, gives their names.
    for (std::size_t i = 0; i < package.media.size(); ++i)
      entries.emplace_back(std::to_string(i), zstd_frame(package.media[i].second));
    entries.emplace_back("media", zstd_frame(media_list(package)));
  } else {
    entries.emplace_back(
        package.layout == package_layout::anki21 ? "collection.anki21" : "collection.anki2",
        collection);
    // Older layouts: a JSON map from member number to file name, with the files written as they
    // are.
    nlohmann::json map = nlohmann::json::object();
    for (std::size_t i = 0; i < package.media.size(); ++i) {
      map[std::to_string(i)] = package.media[i].first;
      entries.emplace_back(std::to_string(i), package.media[i].second);
    }
    entries.emplace_back("media", map.dump());
  }
  // Only the current layout stores its members uncompressed; the older ones are deflated.
  write_zip(path, entries, package.layout == package_layout::current);
  std::remove((path + ".sqlite").c_str());
}

}  // namespace mnemara::testing
