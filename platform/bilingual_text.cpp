/*
 * Takes the language from the first non-empty locale variable and keeps it in a function-local
 * static, so later changes to the environment are not seen.
 */
#include "platform/bilingual_text.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace mnemara {
namespace {

text_language locale_language() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value)
      return std::strncmp(value, "pl", 2) == 0 ? text_language::polish : text_language::english;
  }
  return text_language::english;
}

}  // namespace

text_language system_text_language() {
  static const text_language language = locale_language();
  return language;
}

}  // namespace mnemara
