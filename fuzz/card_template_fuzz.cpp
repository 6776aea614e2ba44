// Any bytes as a card template filled from two fields (the template, then
// after a zero byte the fields split by 0x1f; the first byte picks the cloze
// number), and as a list of imported cards: never a crash or a hang, no
// side past the limit, and a list that reads writes back the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "import/card_template.h"
#include "import/imported_cards.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace mnemara;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto cards = parse_imported_cards(bytes)) {
    const std::string text = imported_cards_text(*cards);
    if (parse_imported_cards(text) != cards) std::abort();
  }
  if (bytes.empty()) return 0;
  const int cloze = static_cast<unsigned char>(bytes.front()) % 4;
  bytes.remove_prefix(1);
  const std::size_t zero = bytes.find('\0');
  const std::string_view source = bytes.substr(0, zero);
  std::vector<std::string> fields;
  if (zero != std::string_view::npos) {
    std::string_view rest = bytes.substr(zero + 1);
    for (std::size_t at; (at = rest.find('\x1f')) != std::string_view::npos;) {
      fields.emplace_back(rest.substr(0, at));
      rest.remove_prefix(at + 1);
    }
    fields.emplace_back(rest);
  }
  const std::vector<std::string> names = {"F", "G"};
  const rendered_side front = render_template(source, {names, fields, cloze, card_side::front, {}});
  const rendered_side back =
      render_template(source, {names, fields, cloze, card_side::back, front.html});
  if (front.html.size() > rendered_limit || back.html.size() > rendered_limit) std::abort();
  const std::string_view answer = answer_part(back.html, front.html);
  if (answer.size() > back.html.size()) std::abort();
  return 0;
}
