// The today item plug-in, loaded with dlopen and used through its exports.
#pragma once

#include <optional>
#include <string>

#include "today/home_screen_protocol.h"

namespace mnemara::today {

struct plugin_library {
  // Loads libmnemaratoday.so: the one beside this executable first, then the
  // installed one, then any the dynamic loader finds. On failure, error says
  // why. The library stays loaded until the process ends: its widgets and
  // statics live that long.
  static std::optional<plugin_library> load(std::string& error);

  initialize_custom_item_fn initialize_custom_item = nullptr;
  options_dialog_proc_fn options_dialog_proc = nullptr;
  item_line_fn item_line = nullptr;
};

}  // namespace mnemara::today
