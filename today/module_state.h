// What the plug-in keeps between paints: the home screen's font settings.
#pragma once

#include "today/font_settings.h"

namespace mnemara::today {

// Read from the settings on first use, as when the library is loaded.
font_settings& module_font_settings();

// Reads the font settings again (the home screen asks on each refresh).
void reread_font_settings();

}  // namespace mnemara::today
