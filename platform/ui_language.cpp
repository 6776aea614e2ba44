/*
 * Decides once per process whether user-visible texts are Polish by checking the locale variables
 * in priority order.
 */
#include "platform/ui_language.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace mnemara::platform {
namespace {

bool locale_is_polish() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first set, non-empty variable decides alone: LC_ALL="C" with LANG="pl_PL" gives English.
    if (value && *value) return std::strncmp(value, "pl", 2) == 0;
  }
  return false;
}

}  // namespace

bool ui_is_polish() {
  static const bool polish = locale_is_polish();
  return polish;
}

}  // namespace mnemara::platform
