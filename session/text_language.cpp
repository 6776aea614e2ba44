/*
 * Picks the session's language from the platform's UI setting and provides the helpers that choose
 * one side of a bilingual text and normalise its line ends.
 */
#include "session/text_language.h"

#include "platform/ui_language.h"

namespace mnemara {

text_language system_text_language() {
  return platform::ui_is_polish() ? text_language::polish : text_language::english;
}

const char* in_language(bilingual_text text, text_language language) {
  return language == text_language::polish ? text.polish : text.english;
}

std::string with_line_feeds(std::string text) {
  // Only the "\r" of each pair is erased, so "a\r\nb" becomes "a\nb"; a lone "\r" stays.
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

}  // namespace mnemara
