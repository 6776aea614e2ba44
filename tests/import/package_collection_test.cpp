// A collection read from either schema gives the same note types (fields
// and templates in order), decks, notes and cards; the current schema's
// rows of note types it does not hold stay out.
#include "import/package_collection.h"

#include <gtest/gtest.h>

#include "tests/import/package_builder.h"
#include "tests/support/temp_dir.h"

namespace mnemara {
namespace {

// Three note types, two decks (one of them nested) and notes and cards that read the same from
// both schemas. Id 1 keeps the default type, with Front and Back.
testing::fixture_package described() {
  testing::fixture_package p;
  p.notetypes[1] = {};
  p.notetypes[2] = {.name = "Basic (and reversed card)",
                    .templates = {{"Card 1", "{{Front}}", "{{FrontSide}}<hr id=answer>{{Back}}"},
                                  {"Card 2", "{{Back}}", "{{FrontSide}}<hr id=answer>{{Front}}"}}};
  p.notetypes[3] = {.name = "Cloze",
                    .cloze = true,
                    .fields = {"Text", "Back Extra"},
                    .templates = {{"Cloze", "{{cloze:Text}}", "{{cloze:Text}}<br>{{Back Extra}}"}}};
  // Deck 5's name holds "::", which the current layout stores as 0x1f and the reader must turn
  // back.
  p.decks = {{1, "Default"}, {5, "Języki::Polski::Rzeczowniki"}};
  p.notes = {{10, "dom\x1fhouse", 1},
             {11,
              "kot\x1f"
              "cat",
              2},
             {12, "{{c1::Berlin}} leży nad {{c2::Szprewą::rzeka}}.\x1f", 3}};
  // Note 11, of the reversed type, has one card per template; its second card is a review card
  // (type 2, queue 2) with due 3 and interval 4.
  p.cards = {{.note = 10, .deck = 5},
             {.note = 11, .deck = 5},
             {.note = 11, .deck = 5, .ord = 1, .type = 2, .queue = 2, .due = 3, .ivl = 4},
             {.note = 12, .deck = 1},
             {.note = 12, .deck = 1, .ord = 1}};
  // rollover and creationOffset become config rows in the current layout and stay in col.conf in
  // the older one; both must reach rules.
  p.conf = R"({"schedVer": 2, "rollover": 5, "creationOffset": -60})";
  return p;
}

TEST(package_collection, EitherSchemaGivesTheSameNoteTypesDecksAndCards) {
  testing::temp_dir dir;
  std::vector<package_collection> read;
  // Both passes use the same scratch file. collection_bytes removes it first, and each pass reads
  // it before the next one overwrites it.
  for (const auto layout : {testing::package_layout::anki2, testing::package_layout::current}) {
    testing::fixture_package p = described();
    p.layout = layout;
    testing::collection_bytes(p, dir.file("c.sqlite"));
    bilingual_text failure{};
    std::optional<package_collection> collection = read_collection(dir.file("c.sqlite"), failure);
    ASSERT_TRUE(collection) << (failure.english ? failure.english : "");
    read.push_back(std::move(*collection));
  }
  const package_collection& current = read[1];
  // Three, not four: type 7777 has field and template rows but no notetypes row.
  ASSERT_EQ(current.notetypes.size(), 3u);  // not the stray rows' type
  EXPECT_EQ(current.notetypes.at(2).templates[1],
            (package_template{1, "Card 2", "{{Back}}", "{{FrontSide}}<hr id=answer>{{Front}}"}));
  EXPECT_TRUE(current.notetypes.at(3).cloze);
  EXPECT_EQ(current.notetypes.at(3).fields, (std::vector<std::string>{"Text", "Back Extra"}));
  EXPECT_EQ(current.decks.at(5), "Języki::Polski::Rzeczowniki");
  EXPECT_EQ(current.notes[2].notetype, 3);
  EXPECT_EQ(current.rules.rollover, 5);
  EXPECT_EQ(current.rules.creation_offset, -60);

  const package_collection& older = read[0];
  EXPECT_EQ(older.notetypes, current.notetypes);
  EXPECT_EQ(older.decks, current.decks);
  ASSERT_EQ(older.notes.size(), current.notes.size());
  for (std::size_t i = 0; i < older.notes.size(); ++i) {
    EXPECT_EQ(older.notes[i].fields, current.notes[i].fields);
    EXPECT_EQ(older.notes[i].notetype, current.notes[i].notetype);
  }
  ASSERT_EQ(older.cards.size(), current.cards.size());
  // Cards are walked side by side in each container's order; the size check above keeps b within
  // its container.
  for (auto a = older.cards.begin(), b = current.cards.begin(); a != older.cards.end(); ++a, ++b)
    EXPECT_EQ(std::tie(a->second.id, a->second.ord, a->second.deck, a->second.due),
              std::tie(b->second.id, b->second.ord, b->second.deck, b->second.due));
  EXPECT_EQ(older.rules.rollover, current.rules.rollover);
}

}  // namespace
}  // namespace mnemara
