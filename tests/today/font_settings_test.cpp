/*
 * Checks by table how CurFont and the screen dpi give the item height and the font height, and how
 * a settings file changes the stored values.
 */
#include "today/font_settings.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace mnemara::today {
namespace {

// The font height is minus cur_font·dpi/7200, truncated. For example, 1000 at 96 dpi gives 13.33,
// so -13. The item height is cur_font/100 when that is at least 18, else 20: 1799 gives 17.99, so
// 20.
TEST(FontSettings, CurFontGivesTheItemHeightAndTheFontHeight) {
  struct font_case {
    std::uint32_t cur_font;
    int dpi;
    int item_height;
    int font_height;
  };
  const font_case cases[] = {
      {1000, 96, 20, -13},                        // 10 pixels are below 18
      {2000, 96, 20, -26},                        // 20 is not below 18
      {2400, 96, 24, -32},  {1800, 96, 18, -24},  // 18 is the smallest height taken as it is
      {1799, 96, 20, -23},  {1000, 192, 20, -26},
      {1000, 131, 20, -18},  // 18.19 truncated toward zero
  };
  for (const auto& c : cases) {
    EXPECT_EQ(item_height_of(c.cur_font), c.item_height) << c.cur_font;
    EXPECT_EQ(font_height_of(c.dpi, c.cur_font), c.font_height) << c.cur_font << " " << c.dpi;
  }
}

// Values that are not numbers, 0, and 4294967295 (the largest uint32) are all rejected, as is a
// key outside [mnemara-today]. Each leaves both defaults, so item_height stays 24 and is not
// recomputed from 1000.
TEST(FontSettings, OnlyAStoredTextSizeChangesThem) {
  struct stored_case {
    const char* file;
    std::uint32_t cur_font;
    int item_height;
  };
  const stored_case cases[] = {
      {"", 1000, 24},  // until read, the item is 24 pixels high
      {"[mnemara-today]\nCurFont=2400\n", 2400, 24},
      {"[mnemara-today]\nCurFont=1400\n", 1400, 20},
      {"[mnemara-today]\nCurFont=big\n", 1000, 24},
      {"[mnemara-today]\nCurFont=0\n", 1000, 24},
      {"[mnemara-today]\nCurFont=4294967295\n", 1000, 24},
      {"[General]\nCurFont=1400\n", 1000, 24},
  };
  for (const auto& c : cases) {
    testing::temp_dir dir;
    // An empty text means no file is written, so read_font_settings is given a path that does not
    // exist.
    if (*c.file) dir.write("Mnemara.conf", c.file);
    font_settings font;
    read_font_settings(font, dir.file("Mnemara.conf"));
    EXPECT_EQ(font.cur_font, c.cur_font) << c.file;
    EXPECT_EQ(font.item_height, c.item_height) << c.file;
  }
}

}  // namespace
}  // namespace mnemara::today
