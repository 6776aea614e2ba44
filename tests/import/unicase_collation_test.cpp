// The name columns' collation: case aside in the common alphabets, and an
// order SQLite can keep indexes in.
#include "import/unicase_collation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mnemara {
namespace {

struct order_case {
  std::string a;
  std::string b;
  int sign;  // of unicase_compare(a, b)
};

TEST(unicase_collation, CapitalsAndSmallLettersCompareEqual) {
  const std::vector<order_case> cases = {
      {"Default", "DEFAULT", 0},
      {"Języki::Łódź", "JĘZYKI::łÓDŹ", 0},
      {"Ĺ Ň Ŋ Ÿ Ž", "ĺ ň ŋ ÿ ž", 0},
      {"Ελλαδα", "ΕΛΛΑΔΑ", 0},
      {"Москва Ёж", "МОСКВА ёЖ", 0},
      {"a", "B", -1},
      {"Zebra", "apple", 1},
      {"abc", "ABCD", -1},
      {"ß", "SS", 1},           // no multi-letter folds: simply ordered
      {"ĸ", "Ĺ", -1},           // a letter without a capital keeps its place
      {"\xff", "\xc4\x85", 1},  // a stray byte sorts after every letter
      {"a\xc4", "A\xc4", 0},    // a sequence cut short is compared as bytes
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    const int forward = unicase_compare(c.a, c.b);
    EXPECT_EQ((forward > 0) - (forward < 0), c.sign);
    const int backward = unicase_compare(c.b, c.a);
    EXPECT_EQ((backward > 0) - (backward < 0), -c.sign);
  }
}

}  // namespace
}  // namespace mnemara
