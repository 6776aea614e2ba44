// A card's sides from its template and its note's fields, case by case, and
// templates that are malformed or huge (quadratic work would hang the last).
#include "import/card_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mnemara {
namespace {

// Index-aligned with fields: Front is "kot", Back "<b>cat</b>", Add Reverse empty, Text the cloze
// note, Extra a non-breaking space and a break, Blank one space.
const std::vector<std::string> names = {"Front", "Back", "Add Reverse", "Text", "Extra", "Blank"};
const std::vector<std::string> fields = {
    "kot", "<b>cat</b>", "", "{{c1::Berlin}} leży nad {{c2::Szprewą::rzeka}}.", "&nbsp;<br>", " "};

struct template_case {
  const char* source;
  // 0 for ordinary templates; n picks deletion cn as the card's own.
  int cloze;
  card_side side;
  const char* html;
  // As the cases show, true only when some field content is rendered; static text, section
  // conditions and a cloze number with no deletion (3 here) leave it false even if other fields
  // render.
  bool filled;
};

constexpr card_side front = card_side::front;
constexpr card_side back = card_side::back;

TEST(card_template, FieldsFiltersAndSectionsFillTheSide) {
  const std::vector<template_case> cases = {
      {"{{Front}}", 0, front, "kot", true},
      {"Q: {{ Front }} / {{Back}}", 0, front, "Q: kot / <b>cat</b>", true},
      {"{{Nowhere}}", 0, front, "", false},
      {"static {{Blank}}", 0, front, "static  ", false},  // only a blank field
      {"{{Extra}}", 0, front, "&nbsp;<br>", false},       // spaces and a break are empty
      {"{{FrontSide}}<hr id=answer>{{Back}}", 0, back, "kot<hr id=answer><b>cat</b>", true},
      {"{{FrontSide}}", 0, front, "", false},
      {"{{#Add Reverse}}{{Back}}{{/Add Reverse}}", 0, front, "", false},
      {"{{^Add Reverse}}one way{{/Add Reverse}}", 0, front, "one way", false},
      {"{{#Front}}[{{#Back}}{{Back}}{{/Back}}]{{/Front}}", 0, front, "[<b>cat</b>]", true},
      {"{{#Front}}a{{^Back}}b{{/Back}}c{{/Front}}", 0, front, "ac", false},
      {"{{text:Back}}", 0, front, "cat", true},
      {"{{hint:Back}} {{furigana:Front}}", 0, front, "<b>cat</b> kot", true},
      {"{{Front}} {{type:Back}}", 0, front, "kot ", true},
      {"{{type:Back}}", 0, back, "<b>cat</b>", false},
      // The card's own deletion is hidden on its front, shown on its back.
      {"{{cloze:Text}}", 1, front, "[...] leży nad Szprewą.", true},
      {"{{cloze:Text}}", 2, front, "Berlin leży nad [rzeka].", true},
      {"{{cloze:Text}}<br>{{Extra}}", 2, back, "Berlin leży nad Szprewą.<br>&nbsp;<br>", true},
      {"{{cloze:Text}}", 3, front, "Berlin leży nad Szprewą.", false},
      {"{{Front}} {{cloze:Text}}", 3, front, "kot Berlin leży nad Szprewą.", false},
      {"{{type:cloze:Text}}", 2, back, "Szprewą", false},
      {"{{text:cloze:Text}}", 1, back, "Berlin leży nad Szprewą.", true},
      // Malformed: rendered as far as it makes sense.
      {"{{#Front}}open to the end", 0, front, "open to the end", false},
      {"{{#Blank}}hidden to the end {{Front}}", 0, front, "", false},
      {"a{{/Front}}b{{/Nowhere}}c", 0, front, "abc", false},
      {"{{#Front}}{{#Back}}x{{/Front}}y{{/Back}}", 0, front, "xy", false},
      {"{{#Blank}}{{#Front}}x{{/Blank}}y", 0, front, "y", false},
      {"{{Front}} {{unclosed", 0, front, "kot {{unclosed", true},
      {"{{}} {{#}}{{/}}{{::}}", 0, front, " ", false},
  };
  for (const template_case& c : cases) {
    SCOPED_TRACE(c.source);
    // The last argument is what {{FrontSide}} gives on a back; on a front it renders nothing.
    const rendered_side side = render_template(c.source, {names, fields, c.cloze, c.side, "kot"});
    EXPECT_EQ(side.html, c.html);
    EXPECT_EQ(side.filled, c.filled);
    // None of these small templates reaches the size limit.
    EXPECT_FALSE(side.cut);
  }
}

struct cloze_case {
  const char* text;
  int cloze;
  const char* front;
  const char* back;
};

// E.g. "{{c1::a {{c2::b}} c}}" for card 1 hides the whole outer deletion, nested one included,
// while card 2 hides only "b". Hints show in brackets, unclosed or malformed markers stay as text,
// and past sixteen nested levels the back keeps "{{c1" raw.
TEST(card_template, ClozeDeletionsNestListAndSurviveBadSyntax) {
  const std::vector<cloze_case> cases = {
      {"{{c1::a {{c2::b}} c}}", 2, "a [...] c", "a b c"},
      {"{{c1::a {{c2::b}} c}}", 1, "[...]", "a b c"},
      {"{{c1,3::both}} {{c2::other}}", 3, "[...] other", "both other"},
      {"{{C1::upper}}", 1, "[...]", "upper"},
      {"{{c1::hint::it::more}}", 1, "[it::more]", "hint"},
      {"{{c1::never closed", 1, "{{c1::never closed", "{{c1::never closed"},
      {"{{c1::x::h", 1, "{{c1::x::h", "{{c1::x::h"},
      {"}} {{c::x}} {{cx::y}} a::b", 1, "}} {{c::x}} {{cx::y}} a::b", "}} {{c::x}} {{cx::y}} a::b"},
      {"{{c99999999999::big}}", 1, "big", "big"},
      {"{{c1::1{{c1::2{{c1::3{{c1::4{{c1::5{{c1::6{{c1::7{{c1::8{{c1::9{{c1::10{{c1::11{{c1::12"
       "{{c1::13{{c1::14{{c1::15{{c1::16{{c1::17}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}}",
       1, "[...]", "12345678910111213141516{{c1"},
  };
  for (const cloze_case& c : cases) {
    SCOPED_TRACE(c.text);
    // A note with the single field Text, so {{cloze:Text}} renders c.text.
    const std::vector<std::string> note = {c.text};
    const std::vector<std::string> text_only = {"Text"};
    EXPECT_EQ(render_template("{{cloze:Text}}", {text_only, note, c.cloze, front, {}}).html,
              c.front);
    EXPECT_EQ(render_template("{{cloze:Text}}", {text_only, note, c.cloze, back, {}}).html, c.back);
  }
}

TEST(card_template, HugeTemplatesStopAtTheLimit) {
  const std::vector<std::string> big = {std::string(100000, 'x')};
  const std::vector<std::string> one = {"F"};
  std::string repeated;
  // 200,000 copies of a 100,000-byte field would be 20 GB; the output stops at exactly
  // rendered_limit bytes with cut set.
  for (int i = 0; i < 200000; ++i) repeated += "{{F}}";
  std::string deep;
  for (int i = 0; i < 100000; ++i) deep += "{{#F}}";
  // Closing G matches none of the open F sections, so all stay open to the end and "end" is
  // rendered inside them.
  for (int i = 0; i < 100000; ++i) deep += "{{/G}}";
  std::string clozes;
  for (int i = 0; i < 100000; ++i) clozes += "{{c1::";
  // 100,000 openings with no close come back unchanged, as "{{c1::never closed" does.
  const std::vector<std::string> open_clozes = {clozes};
  std::string stripped;
  for (int i = 0; i < 200000; ++i) stripped += "{{text:F}}";
  const std::vector<std::string> tags = {std::string(50000, '<') + ">"};
  // Stripping the tags leaves nothing, yet cut is set: the limit is not only on the output's size.
  const rendered_side nothing = render_template(stripped, {one, tags, 0, front, {}});
  EXPECT_EQ(nothing.html, "");
  EXPECT_TRUE(nothing.cut);
  const rendered_side copies = render_template(repeated, {one, big, 0, front, {}});
  EXPECT_EQ(copies.html.size(), rendered_limit);
  EXPECT_TRUE(copies.cut);
  const rendered_side sections = render_template(deep + "end", {one, big, 0, front, {}});
  EXPECT_EQ(sections.html, "end");
  EXPECT_EQ(render_template("{{cloze:F}}", {one, open_clozes, 1, front, {}}).html, clozes);
}

struct answer_case {
  const char* back;
  const char* front;
  const char* answer;
};

// The answer is the text after an <hr id=answer> marker (any case, quoted or not); without one,
// what follows the front if the back starts with it; else the whole back. "kot<hr" has no complete
// marker, so the prefix rule gives "<hr".
TEST(card_template, TheAnswerIsWhatTheBackAddsToTheFront) {
  const std::vector<answer_case> cases = {
      {"kot<hr id=answer>cat", "kot", "cat"},
      {"kot\n\n<HR ID=\"answer\">\n\ncat", "kot ", "\n\ncat"},
      {"kot<br>cat", "kot", "<br>cat"},
      {"kot<hr", "kot", "<hr"},
      {"kot", "kot", ""},
      {"Berlin leży nad Szprewą.", "[...] leży nad Szprewą.", "Berlin leży nad Szprewą."},
      {"cat", "", "cat"},
      {"<b>kot</b><hr>cat", "kot", "<b>kot</b><hr>cat"},
  };
  for (const answer_case& c : cases) {
    SCOPED_TRACE(c.back);
    EXPECT_EQ(answer_part(c.back, c.front), c.answer);
  }
}

}  // namespace
}  // namespace mnemara
