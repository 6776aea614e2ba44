/*
 * Reads and writes CurFont for the host's text-size menu; reading falls back to default_cur_font
 * on a missing file or odd value.
 */
#include "today/host/text_size.h"

#include <algorithm>

#include "settings/settings_file.h"
#include "today/home_screen_protocol.h"

namespace mnemara::today {

std::uint32_t stored_text_size(const std::string& settings_file) {
  const auto ini = open_settings_for_reading(settings_file);
  if (!ini) return default_cur_font;
  bool ok = false;
  const qulonglong value = ini->value(cur_font_key).toString().toULongLong(&ok);
  if (!ok || value < min_cur_font || value > max_cur_font) return default_cur_font;
  return static_cast<std::uint32_t>(value);
}

bool store_text_size(std::uint32_t cur_font, const std::string& settings_file) {
  const auto ini = open_settings_for_writing(settings_file);
  if (!ini) return false;
  // Clamping keeps the stored value inside the range that the readers accept.
  ini->setValue(cur_font_key, std::clamp(cur_font, min_cur_font, max_cur_font));
  return finish_writing(*ini);
}

}  // namespace mnemara::today
