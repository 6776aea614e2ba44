// The terminal review's own texts in both languages: its status line and
// its prompts. The screen's messages and questions are the window's
// (session/review_messages.h).
#pragma once

#include "platform/bilingual_text.h"

namespace mnemara::cli::review_terminal_text {

inline constexpr bilingual_text left{"left: %u", "zostało: %u"};
inline constexpr bilingual_text question_keys{
    "Space answer  h hint  s skip  d delete  u undo  q stop",
    "Spacja odpowiedź  h podpowiedź  s pomiń  d skasuj  u cofnij  q stop"};
inline constexpr bilingual_text answer_keys{
    "0-5 grade  ←→ Enter choose  s skip  d delete  u undo  q stop",
    "0-5 ocena  ←→ Enter wybór  s pomiń  d skasuj  u cofnij  q stop"};
inline constexpr bilingual_text edit_key{"  e edit", "  e edytuj"};
inline constexpr bilingual_text start_key{"Enter: %s", "Enter: %s"};
inline constexpr bilingual_text idle_keys{"u undo  q quit", "u cofnij  q wyjście"};
inline constexpr bilingual_text yes_no{" [Y/n] ", " [T/n] "};
inline constexpr bilingual_text no_yes{" [y/N] ", " [t/N] "};
inline constexpr bilingual_text any_key{" [Enter] ", " [Enter] "};
inline constexpr bilingual_text edit_mode_off{"Edit mode is off: Ctrl+E turns it on.",
                                              "Tryb edycji wyłączony: Ctrl+E go włącza."};
// Saving as you go failed; %s: the data directory.
inline constexpr bilingual_text not_saved_yet{
    "The database could not be saved in %s. Your work stays in memory; saving is tried again "
    "in a minute and when you quit.",
    "Nie udało się zapisać bazy w katalogu %s. Twoja praca zostaje w pamięci; zapis zostanie "
    "ponowiony za minutę i przy wyjściu."};
inline constexpr bilingual_text editor_failed{"The editor failed; the text stays as it was.",
                                              "Edytor zawiódł; tekst pozostaje bez zmian."};

}  // namespace mnemara::cli::review_terminal_text
