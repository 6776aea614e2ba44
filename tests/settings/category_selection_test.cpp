/*
 * Tests the conversion between a per-category selection, one byte per category, and the fields of
 * settings. Scheduled reviews use acs1, the queue uses acs2 and forced reviews use acs4, each a
 * packed bit field. New items use acs3, a single category index that is corrected when it falls
 * outside the categories.
 */
#include "settings/category_selection.h"

#include <gtest/gtest.h>

#include <vector>

namespace mnemara {
namespace {

using bytes = std::vector<std::uint8_t>;

TEST(CategorySelection, TenCategoriesWithThreeSelectedTakeTwoBytes) {
  settings s;
  bytes selection(10, 0);
  selection[0] = selection[3] = selection[9] = 1;
  selection_to_bits(s, selection_mode::scheduled_reviews, selection);
  // Bits fill each byte from the low bit: categories 0 and 3 give 0x09 in the first byte, and
  // category 9 is bit 1 of the second byte, giving 0x02.
  EXPECT_EQ(s.acs1, (selection_bits{0x09, 0x02}));
  EXPECT_EQ(bits_to_selection(s, selection_mode::scheduled_reviews, 10), selection);
  EXPECT_FALSE(s.acs2 || s.acs4);
}

TEST(CategorySelection, EachModeHasItsOwnField) {
  settings s;
  selection_to_bits(s, selection_mode::from_queue, bytes{1});
  selection_to_bits(s, selection_mode::forced_reviews, bytes{0, 1});
  selection_to_bits(s, selection_mode::new_items, bytes{1, 1});
  EXPECT_FALSE(s.acs1);
  EXPECT_EQ(s.acs2, selection_bits{0x01});
  EXPECT_EQ(s.acs4, selection_bits{0x02});
  EXPECT_EQ(s.acs3, 0);
}

TEST(CategorySelection, CategoriesBeyondTheStoredBitsAreNotSelected) {
  settings s;
  // Eight selected categories fill one byte with 0xFF; categories 8 to 11 have no stored bits and
  // read back as not selected.
  selection_to_bits(s, selection_mode::from_queue, bytes(8, 1));
  ASSERT_EQ(s.acs2, selection_bits{0xFF});
  bytes expected(12, 0);
  std::fill(expected.begin(), expected.begin() + 8, 1);
  EXPECT_EQ(bits_to_selection(s, selection_mode::from_queue, 12), expected);
  // No stored selection at all: nothing selected.
  EXPECT_EQ(bits_to_selection(s, selection_mode::forced_reviews, 3), bytes(3, 0));
}

TEST(CategorySelection, NewItemsTakeOneCategoryAndAnIndexOutsideBecomesZero) {
  struct index_case {
    std::int32_t acs3;
    std::size_t categories;
    std::int32_t chosen;
  };
  // With five categories, acs3 values of 7, 5 and -3 fall outside 0 to 4 and become 0, while 4 is
  // kept; the corrected index is also written back into acs3.
  const index_case cases[] = {{7, 5, 0}, {4, 5, 4}, {5, 5, 0}, {-3, 5, 0}};
  for (const auto& c : cases) {
    settings s;
    s.acs3 = c.acs3;
    bytes expected(c.categories, 0);
    expected[static_cast<std::size_t>(c.chosen)] = 1;
    EXPECT_EQ(bits_to_selection(s, selection_mode::new_items, c.categories), expected) << c.acs3;
    EXPECT_EQ(s.acs3, c.chosen) << c.acs3;
  }
  settings none;
  none.acs3 = 2;
  // With no categories there is nothing to select, and the result is empty.
  EXPECT_TRUE(bits_to_selection(none, selection_mode::new_items, 0).empty());
}

}  // namespace
}  // namespace mnemara
