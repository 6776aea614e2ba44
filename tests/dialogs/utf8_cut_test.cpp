#include "dialogs/utf8_cut.h"

#include <gtest/gtest.h>

#include <string>

namespace mnemara {
namespace {

TEST(utf8_cut_test, APrefixOfUtf16UnitsNeverSplitsACharacter) {
  struct case_t {
    std::string text;
    std::size_t limit;
    std::string by_units;
  };
  const case_t cases[] = {
      {"abc", 3, "abc"}, {"abcd", 3, "abc"}, {"ałb", 2, "ał"},  // ł: two bytes, one unit
      {"ałb", 3, "ałb"}, {"a€b", 3, "a€b"},                     // €: three bytes, one unit
      {"a𝄞b", 2, "a"},                                          // 𝄞: four bytes, two units
      {"a𝄞b", 3, "a𝄞"},  {"a𝄞b", 5, "a𝄞b"},  {"", 0, ""},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.text + " limit " + std::to_string(c.limit));
    EXPECT_EQ(utf8_prefix_of_utf16_units(c.text, c.limit), c.by_units);
  }
}

}  // namespace
}  // namespace mnemara
