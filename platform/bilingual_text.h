// The type of every user-visible text, English and Polish side by side, and
// the one rule that picks the language: the caller's, or the system's from
// the locale. Plain data, so every layer can hold texts without a
// user-interface library.
#pragma once

namespace mnemara {

struct bilingual_text {
  const char* english = nullptr;
  const char* polish = nullptr;
  explicit constexpr operator bool() const { return english != nullptr; }
};

enum class text_language { english, polish };

// Decided once, from LC_ALL, else LC_MESSAGES, else LANG: a value starting
// with "pl" is Polish.
text_language system_text_language();

constexpr const char* in_language(bilingual_text text, text_language language) {
  return language == text_language::polish ? text.polish : text.english;
}

}  // namespace mnemara
