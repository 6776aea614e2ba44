// The language of user-visible texts: Polish when the locale says so,
// English otherwise.
#pragma once

namespace mnemara::platform {

// Decided once, from LC_ALL, else LC_MESSAGES, else LANG: a value starting
// with "pl" is Polish.
bool ui_is_polish();

// The English or the Polish form of a text.
inline const char* ui_text(const char* english, const char* polish) {
  return ui_is_polish() ? polish : english;
}

}  // namespace mnemara::platform
