/*
 * Turns the home screen's CurFont into the item's pixel height and font height, and reads CurFont
 * from the settings file; a value outside min_cur_font to max_cur_font is refused, so
 * read_font_settings then keeps the earlier fields.
 */
#include "today/font_settings.h"

#include <QSettings>

#include "settings/settings_file.h"

namespace mnemara::today {

// CurFont 1000 gives 10, below 18, so 20; CurFont 2400 gives 24.
int item_height_of(std::uint32_t cur_font) {
  const int height = static_cast<int>(cur_font / 100);
  return height < 18 ? 20 : height;
}

int font_height_of(int dpi_y, std::uint32_t cur_font) {
  // At 96 dpi and CurFont 1000: 96 x 1000 / 7200 = 13.33, truncated to 13, returned as -13.
  return -static_cast<int>(static_cast<double>(dpi_y) * cur_font / 7200.0);
}

void apply_cur_font(font_settings& font, std::uint32_t cur_font) {
  font.cur_font = cur_font;
  font.item_height = item_height_of(cur_font);
}

std::optional<std::uint32_t> read_cur_font(const std::string& settings_file) {
  const auto ini = open_settings_for_reading(settings_file);
  if (!ini) return std::nullopt;
  bool ok = false;
  const qulonglong value = ini->value(cur_font_key).toString().toULongLong(&ok);
  if (!ok || value < min_cur_font || value > max_cur_font) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

void read_font_settings(font_settings& font, const std::string& settings_file) {
  if (const auto cur_font = read_cur_font(settings_file)) apply_cur_font(font, *cur_font);
}

}  // namespace mnemara::today
