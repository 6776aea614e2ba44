// A card's side filled from its note's fields by its note type's template:
//   {{Name}}                the field (unknown names give nothing)
//   {{FrontSide}}           on the back, the front as rendered
//   {{#Name}}...{{/Name}}   kept when the field is not empty
//   {{^Name}}...{{/Name}}   kept when it is empty
//   {{a:b:Name}}            filters, the one next to the name first:
//     text:   the field without its tags
//     cloze:  the card's own cloze number as "[...]" or "[hint]" on the
//             front and as its text on the back; other numbers as their text
//     type:   nothing on the front (the answer is typed there), the field
//             (or, after cloze:, the card's cloze answers) on the back
//     hint:   the field
//     others: the field, as if they were not there
// Malformed templates render as far as they make sense: an unclosed section
// ends with the template, a closing tag nothing opened is dropped, an
// unclosed {{ is text. Rendering is linear in the template and the output,
// which stops at rendered_limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace mnemara {

// The longest side rendered, in bytes; far more than an item holds.
constexpr std::size_t rendered_limit = std::size_t{1} << 20;

enum class card_side { front, back };

struct template_input {
  const std::vector<std::string>& names;   // the note type's field names
  const std::vector<std::string>& fields;  // the note's, by position (missing ones: empty)
  int cloze = 0;                           // the card's cloze number; 0 for none
  card_side side = card_side::front;
  std::string_view front;  // the rendered front, for {{FrontSide}} on the back
};

struct rendered_side {
  std::string html;
  // A field gave the side something: on the front of a cloze card, its
  // number occurs in a cloze field; else a field referred to is not empty.
  bool filled = false;
  bool cut = false;  // stopped at rendered_limit
};

rendered_side render_template(std::string_view source, const template_input& input);

// What the back adds to the front: a back that starts with a copy of the
// front (as {{FrontSide}} gives) without it and the rule after it, our
// answers being shown under their question; any other back as it is.
std::string_view answer_part(std::string_view back, std::string_view front);

// No text but spaces and tags, and no picture.
bool is_empty_field(std::string_view html);

}  // namespace mnemara
