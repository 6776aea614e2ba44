#include "tests/import/package_builder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <zip.h>

#include <cstdio>
#include <fstream>
#include <list>
#include <nlohmann/json.hpp>
#include <sstream>

namespace mnemara::testing {
namespace {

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

void run(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "") << "\n"
      << sql;
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

std::string json_columns(const fixture_package& package) {
  nlohmann::json decks = nlohmann::json::object();
  for (const auto& [id, name] : package.decks)
    decks[std::to_string(id)] = {{"id", id}, {"name", name}, {"dyn", 0}, {"conf", 1}};
  const nlohmann::json models = {
      {"1",
       {{"id", 1},
        {"name", "Basic"},
        {"flds", {{{"name", "Front"}, {"ord", 0}}, {{"name", "Back"}, {"ord", 1}}}},
        {"tmpls", {{{"name", "Card 1"}, {"qfmt", "{{Front}}"}, {"afmt", "{{Back}}"}}}}}}};
  return quoted(package.conf) + ", " + quoted(models.dump()) + ", " + quoted(decks.dump()) + ", " +
         quoted("{}") + ", " + quoted("{}");
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

std::string collection_bytes(const fixture_package& package, const std::string& scratch_file) {
  std::remove(scratch_file.c_str());
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(scratch_file.c_str(), &db), SQLITE_OK);
  run(db, schema);
  run(db, "INSERT INTO col VALUES (1, " + std::to_string(package.created) +
              ", 0, 0, 11, 0, 0, 0, " + json_columns(package) + ")");
  // One transaction: a generated package of thousands of notes is written at once.
  run(db, "BEGIN");
  for (const auto& [id, fields] : package.notes) {
    run(db, "INSERT INTO notes VALUES (" + std::to_string(id) + ", 'g" + std::to_string(id) +
                "', 1, 0, 0, '', " + quoted(fields) + ", '', 0, 0, '')");
  }
  for (std::size_t i = 0; i < package.cards.size(); ++i) {
    const fixture_card& c = package.cards[i];
    run(db, "INSERT INTO cards VALUES (" + std::to_string(1000 + i) + ", " +
                std::to_string(c.note) + ", " + std::to_string(c.deck) + ", " +
                std::to_string(c.ord) + ", 0, 0, " + std::to_string(c.type) + ", " +
                std::to_string(c.queue) + ", " + std::to_string(c.due) + ", " +
                std::to_string(c.ivl) + ", 2500, " + std::to_string(c.reps) +
                ", 0, 0, 0, 0, 0, '')");
  }
  for (const auto& [card, reviews] : package.reviews) {
    for (const fixture_review& r : reviews) {
      run(db, "INSERT INTO revlog VALUES (" + std::to_string(r.time_ms) + ", " +
                  std::to_string(1000 + card) + ", 0, " + std::to_string(r.ease) + ", 1, " +
                  std::to_string(r.last_ivl) + ", 2500, 5000, " + std::to_string(r.type) + ")");
    }
  }
  run(db, "COMMIT");
  sqlite3_close(db);
  return read_file(scratch_file);
}

void write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& entries) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  ASSERT_NE(archive, nullptr) << code;
  for (const auto& [name, bytes] : entries) {
    zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

void write_package(const fixture_package& package, const std::string& path) {
  std::vector<std::pair<std::string, std::string>> entries;
  entries.emplace_back(package.collection_name, collection_bytes(package, path + ".sqlite"));
  nlohmann::json map = nlohmann::json::object();
  for (std::size_t i = 0; i < package.media.size(); ++i) {
    map[std::to_string(i)] = package.media[i].first;
    entries.emplace_back(std::to_string(i), package.media[i].second);
  }
  entries.emplace_back("media", map.dump());
  write_zip(path, entries);
  std::remove((path + ".sqlite").c_str());
}

}  // namespace mnemara::testing
