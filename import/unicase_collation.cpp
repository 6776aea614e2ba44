#include "import/unicase_collation.h"

#include <sqlite3.h>

#include <cstdint>

namespace mnemara {
namespace {

// The next code point of `text` from `at`; a byte that starts no valid
// sequence stands for itself, above every code point, so the order stays total.
char32_t next_code_point(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at++]);
  const int extra = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc0 ? 1 : 0;
  if (lead < 0x80) return lead;
  if (extra == 0 || lead > 0xf4 || at + extra > text.size()) return 0x110000 + lead;
  char32_t point = lead & (0x3f >> extra);
  for (int i = 0; i < extra; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xc0) != 0x80) return 0x110000 + lead;
    point = (point << 6) | (next & 0x3f);
  }
  at += extra;
  return point;
}

// The small letter of a capital in the common alphabets.
char32_t folded(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  if ((c >= 0xc0 && c <= 0xde && c != 0xd7) || (c >= 0x391 && c <= 0x3ab && c != 0x3a2) ||
      (c >= 0x410 && c <= 0x42f))
    return c + 32;
  if (c >= 0x400 && c <= 0x40f) return c + 80;
  if (c == 0x178) return 0xff;  // Ÿ, amid the pairs below
  // Latin Extended-A pairs a capital with the small letter after it; from
  // Ĺ to Ň and from Ź to Ž the pairs start on odd code points.
  const bool odd_pairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
  if (c >= 0x100 && c <= 0x17f && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 &&
      c != 0x17f && (c % 2 == (odd_pairs ? 1 : 0)))
    return c + 1;
  return c;
}

int collate(void*, int size_a, const void* a, int size_b, const void* b) {
  return unicase_compare({static_cast<const char*>(a), static_cast<std::size_t>(size_a)},
                         {static_cast<const char*>(b), static_cast<std::size_t>(size_b)});
}

}  // namespace

int unicase_compare(std::string_view a, std::string_view b) {
  std::size_t at_a = 0;
  std::size_t at_b = 0;
  while (at_a < a.size() && at_b < b.size()) {
    const char32_t x = folded(next_code_point(a, at_a));
    const char32_t y = folded(next_code_point(b, at_b));
    if (x != y) return x < y ? -1 : 1;
  }
  return (at_a < a.size()) - (at_b < b.size());
}

bool register_unicase(sqlite3* db) {
  return sqlite3_create_collation_v2(db, "unicase", SQLITE_UTF8, nullptr, collate, nullptr) ==
         SQLITE_OK;
}

}  // namespace mnemara
