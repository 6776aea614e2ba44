#include "session/search_fold.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

namespace mnemara {
namespace {

constexpr std::array<char, 128> ascii_lower = [] {
  std::array<char, 128> table{};
  for (int c = 0; c < 128; ++c)
    table[static_cast<std::size_t>(c)] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return table;
}();

// U+00C0 to U+017F, two characters each: the base letters, "." for none
// after the first, "--" for a character that stays as it is.
constexpr std::string_view latin_base =
    "a.a.a.a.a.a.aec.e.e.e.e.i.i.i.i."   // U+00C0
    "d.n.o.o.o.o.o.--o.u.u.u.u.y.thss"   // U+00D0
    "a.a.a.a.a.a.aec.e.e.e.e.i.i.i.i."   // U+00E0
    "d.n.o.o.o.o.o.--o.u.u.u.u.y.thy."   // U+00F0
    "a.a.a.a.a.a.c.c.c.c.c.c.c.c.d.d."   // U+0100
    "d.d.e.e.e.e.e.e.e.e.e.e.g.g.g.g."   // U+0110
    "g.g.g.g.h.h.h.h.i.i.i.i.i.i.i.i."   // U+0120
    "i.i.ijijj.j.k.k.k.l.l.l.l.l.l.l."   // U+0130
    "l.l.l.n.n.n.n.n.n.n.n.n.o.o.o.o."   // U+0140
    "o.o.oeoer.r.r.r.r.r.s.s.s.s.s.s."   // U+0150
    "s.s.t.t.t.t.t.t.u.u.u.u.u.u.u.u."   // U+0160
    "u.u.u.u.w.w.y.y.y.z.z.z.z.z.z.s.";  // U+0170
constexpr std::uint32_t latin_first = 0xC0;
static_assert(latin_base.size() == 2 * (0x180 - latin_first));

bool is_combining_mark(std::uint32_t cp) { return cp >= 0x300 && cp <= 0x36F; }

// The small letter of a Greek or Cyrillic capital, else cp.
std::uint32_t small_letter(std::uint32_t cp) {
  if (cp >= 0x391 && cp <= 0x3A9 && cp != 0x3A2) return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  return cp;
}

// Writes the folded form of the two-byte character cp.
char* fold_two_byte(std::uint32_t cp, char* out) {
  if (is_combining_mark(cp)) return out;
  if (cp >= latin_first && cp < 0x180) {
    const std::size_t at = 2 * (cp - latin_first);
    if (latin_base[at] != '-') {
      *out++ = latin_base[at];
      if (latin_base[at + 1] != '.') *out++ = latin_base[at + 1];
      return out;
    }
  }
  cp = small_letter(cp);
  *out++ = static_cast<char>(0xC0 | (cp >> 6));
  *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  return out;
}

bool is_format_letter(char c) { return c == 'b' || c == 'u' || c == 's' || c == 'i'; }

bool starts_with_at(std::string_view s, std::size_t i, std::string_view prefix) {
  return s.size() - i >= prefix.size() && s.compare(i, prefix.size(), prefix) == 0;
}

// Where the text goes on after a tag at i ('<'), the same as the pane hides
// it; i itself when no tag starts there. `depth` counts open format tags.
std::size_t after_tag(std::string_view s, std::size_t i, int& depth) {
  if (i + 2 < s.size() && is_format_letter(s[i + 1]) && s[i + 2] == '>') {
    ++depth;
    return i + 3;
  }
  if (depth > 0 && i + 3 < s.size() && s[i + 1] == '/' && is_format_letter(s[i + 2]) &&
      s[i + 3] == '>') {
    --depth;
    return i + 4;
  }
  if (starts_with_at(s, i, "<span style=")) {
    const std::size_t close = s.find('>', i);
    return close == std::string_view::npos ? i : close + 1;
  }
  if (starts_with_at(s, i, "</span>")) return i + 7;
  // A media tag's path is no part of what the item says.
  for (const auto& [open, close] :
       {std::pair<std::string_view, std::string_view>{"<img>", "</img>"}, {"<snd>", "</snd>"}}) {
    if (!starts_with_at(s, i, open)) continue;
    const std::size_t end = s.find(close, i + open.size());
    return end == std::string_view::npos ? i : end + close.size();
  }
  return i;
}

// Eight bytes at a time for the common case, text without markup or
// diacritics: none of them at or above 0x80 and none a '<'.
constexpr std::uint64_t each_byte(unsigned char b) { return 0x0101010101010101u * b; }
constexpr std::uint64_t high_bits = each_byte(0x80);

bool plain_ascii(std::uint64_t word) {
  const std::uint64_t tag = word ^ each_byte('<');
  const bool has_tag = ((tag - each_byte(1)) & ~tag & high_bits) != 0;
  return (word & high_bits) == 0 && !has_tag;
}

// Lower case of eight ASCII bytes: no byte carries into the next, since
// each stays below 0x80 + 0x3F.
std::uint64_t ascii_lower_word(std::uint64_t word) {
  const std::uint64_t at_least_a = (word + each_byte(0x80 - 'A')) & high_bits;
  const std::uint64_t beyond_z = (word + each_byte(0x80 - 'Z' - 1)) & high_bits;
  return word | ((at_least_a & ~beyond_z) >> 2);
}

// The high bit of each zero byte of w set, and perhaps of bytes above one:
// never misses a zero byte.
std::uint64_t zero_bytes(std::uint64_t w) { return (w - each_byte(1)) & ~w & high_bits; }

std::uint64_t load_word(const char* at) {
  std::uint64_t w;
  std::memcpy(&w, at, sizeof w);
  return w;
}

}  // namespace

bool may_contain_folded(std::string_view source, std::string_view needle) {
  if (needle.empty()) return true;
  const std::size_t size = source.size();
  constexpr std::size_t step = sizeof(std::uint64_t);
  if (size <= step) return true;  // too short to be worth it
  // Eight places at a time: where the source is plain ASCII, folding is
  // lower case, so the places where the needle's first two bytes meet are
  // found without writing anything; anything else is left to the fold.
  const std::uint64_t first = each_byte(static_cast<unsigned char>(needle[0]));
  const std::uint64_t second = each_byte(static_cast<unsigned char>(needle[needle.size() > 1]));
  const bool one_byte = needle.size() == 1;
  // When both needle bytes have the case bit, setting it in the source
  // finds every place lower case would, and a few more (a control byte for
  // a digit): cheaper, and the fold checks what it finds.
  const bool case_bit = (first & second & each_byte(0x20)) == each_byte(0x20);
  const char* bytes = source.data();
  // The last block ends with the text, overlapping the one before.
  const std::size_t last = size - step - 1;
  for (std::size_t i = 0;; i = std::min(i + step, last)) {
    const std::uint64_t here = load_word(bytes + i);
    const std::uint64_t next = load_word(bytes + i + 1);
    // The next block's first word holds the byte `next` adds, but for the last.
    if (!plain_ascii(here) || (i == last && !plain_ascii(next))) return true;
    const std::uint64_t here_lower = case_bit ? here | each_byte(0x20) : ascii_lower_word(here);
    const std::uint64_t next_lower = case_bit ? next | each_byte(0x20) : ascii_lower_word(next);
    const std::uint64_t at_first = zero_bytes(here_lower ^ first);
    const std::uint64_t at_second = zero_bytes(next_lower ^ second);
    if (one_byte ? (at_first | at_second) : (at_first & at_second)) return true;
    if (i == last) return false;
  }
}

std::size_t fold_for_search(std::string_view source, char* out, fold_markup markup) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(source.data());
  const std::size_t size = source.size();
  char* const start = out;
  int depth = 0;
  for (std::size_t i = 0; i < size;) {
    std::uint64_t word;
    if (size - i >= sizeof word) {
      std::memcpy(&word, bytes + i, sizeof word);
      if (plain_ascii(word)) {
        word = ascii_lower_word(word);
        std::memcpy(out, &word, sizeof word);
        out += sizeof word;
        i += sizeof word;
        continue;
      }
    }
    const unsigned char c = bytes[i];
    if (c < 0x80 && c != '<') {
      *out++ = ascii_lower[c];
      ++i;
    } else if (c == '<') {
      const std::size_t next = markup == fold_markup::hide ? after_tag(source, i, depth) : i;
      if (next == i) {
        *out++ = '<';
        ++i;
      } else {
        i = next;
      }
    } else if (c >= 0xC2 && c <= 0xDF && i + 1 < size && (bytes[i + 1] & 0xC0) == 0x80) {
      out = fold_two_byte(((c & 0x1Fu) << 6) | (bytes[i + 1] & 0x3Fu), out);
      i += 2;
    } else {
      *out++ = static_cast<char>(c);
      ++i;
    }
  }
  return static_cast<std::size_t>(out - start);
}

std::string folded(std::string_view source, fold_markup markup) {
  std::string out(source.size(), '\0');
  out.resize(fold_for_search(source, out.data(), markup));
  return out;
}

}  // namespace mnemara
