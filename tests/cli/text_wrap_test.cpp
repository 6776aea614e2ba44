/*
 * Checks wrap_text and display_width, which measure text in display columns rather than bytes
 * under a UTF-8 character locale. The cases cover breaks at spaces and line feeds, long words cut
 * to the width, and two-byte, double-width and invalid bytes.
 */
#include "cli/text_wrap.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

namespace mnemara::cli {
namespace {

struct wrap_case {
  const char* name;
  std::string text;
  int width;
  std::vector<std::string> lines;
};

TEST(text_wrap_test, LinesFitTheirColumns) {
  // Column widths come from the C library's character classes, so the locale must be set first.
  ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
  const std::vector<wrap_case> cases = {
      {"at spaces", "one two three", 7, {"one two", "three"}},
      {"at line feeds", "a\nb c", 10, {"a", "b c"}},
      {"a word longer than the line", "abcdefgh", 3, {"abc", "def", "gh"}},
      // Polish letters are two bytes and one column each.
      {"two-byte letters", "żółć gęś", 4, {"żółć", "gęś"}},
      // CJK takes two columns: never cut inside a character.
      {"wide characters", "日本語", 5, {"日本", "語"}},
      {"wider than the line", "日本", 1, {"日", "本"}},
      {"an invalid byte counts one column",
       "a\xff"
       "bc",
       2,
       {"a\xff", "bc"}},
  };
  for (const wrap_case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(wrap_text(c.text, c.width), c.lines);
  }
  // Four one-column letters, a space and two two-column characters make 9.
  EXPECT_EQ(display_width("żółć 日本"), 9);
}

}  // namespace
}  // namespace mnemara::cli
