/*
 * Keeps one font_settings object for the whole plug-in, filled on first use and refilled in place.
 */
#include "today/module_state.h"

#include "settings/settings.h"

namespace mnemara::today {

font_settings& module_font_settings() {
  // Initialised on the first call only; later calls return this same object.
  static font_settings font = [] {
    font_settings read;
    read_font_settings(read, settings_file_path());
    return read;
  }();
  return font;
}

void reread_font_settings() { read_font_settings(module_font_settings(), settings_file_path()); }

}  // namespace mnemara::today
