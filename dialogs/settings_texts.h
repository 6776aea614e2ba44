// The settings dialog's texts in both languages.
#pragma once

#include "platform/bilingual_text.h"

namespace mnemara::settings_text {

// Each entry holds the English text first and the Polish one second, and the dialog picks one by
// language. An ampersand makes the next letter the Qt access key, so each language places its own.
inline constexpr bilingual_text title{"Settings", "Ustawienia"};
inline constexpr bilingual_text ok{"OK", "OK"};
inline constexpr bilingual_text cancel{"Cancel", "Anuluj"};

inline constexpr bilingual_text data_dir{"&Database path:", "Ś&cieżka do katalogu bazy nauki"};
// The browse button shows the same three dots in both languages, and browse_tip carries its
// meaning.
inline constexpr bilingual_text browse{"...", "..."};
inline constexpr bilingual_text browse_tip{"Choose a folder", "Wybierz katalog"};
inline constexpr bilingual_text restart_note{
    "A new path takes effect after Mnemarapad restarts.",
    "Nowa ścieżka zacznie obowiązywać po ponownym uruchomieniu Mnemarapad."};
// The Polish label stops before saying what 0 means, and soft_limit_note supplies that; the
// English note is empty to match.
inline constexpr bilingual_text soft_limit{"&Soft-limit reviews per day (0 for no limit):",
                                           "&Miękki limit powtórek/dzień "};
// The English label already says what 0 means.
inline constexpr bilingual_text soft_limit_note{"", "0 oznacza brak limitowania"};
inline constexpr bilingual_text block_buttons{"&Ignore new buttons for (milliseconds):",
                                              "&Nowe przyciski nie reagują przez (milisekundy):"};
// The tooltip for the block_buttons field says why a delay in milliseconds is wanted.
inline constexpr bilingual_text block_buttons_tip{
    "Buttons that have just appeared ignore a press for this long, so that a key pressed twice "
    "does not also grade the next item.",
    "Przyciski, które właśnie się pojawiły, przez ten czas nie reagują, aby klawisz naciśnięty "
    "dwa razy nie ocenił także następnego elementu."};
// The escaped quotes are part of the label shown before the two skip choices that follow.
inline constexpr bilingual_text skip{"\"S&kip\":", "\"&Pomiń\":"};
// These are the two choices for what skipping does: for a while, or for the rest of the session.
inline constexpr bilingual_text skip_temporarily{"Skips item temporarily",
                                                 "Pomija element na chwilę"};
inline constexpr bilingual_text skip_in_session{"Skips item in this session",
                                                "Pomija element w całej sesji"};
inline constexpr bilingual_text relearn{"Show &failed items again:",
                                        "&Niezapamiętane elementy pokazuj ponownie:"};
// These are the two choices for when a failed item is shown again.
inline constexpr bilingual_text relearn_today{"today", "dziś"};
inline constexpr bilingual_text relearn_tomorrow{"tomorrow", "jutro"};
inline constexpr bilingual_text random_pick{"&Random pick from queue",
                                            "Pobieraj elementy z kolejki &losowo"};
inline constexpr bilingual_text auto_open_images{"&Auto open images",
                                                 "&Automatycznie otwieraj obrazki"};
inline constexpr bilingual_text mix_reviews{"Mi&x reviews from different categories",
                                            "M&ieszaj powtórki z różnych kategorii"};

// OK with a data directory that does not exist; %1 is its path.
inline constexpr bilingual_text missing_caption{"Folder Does Not Exist", "Katalog nie istnieje"};
// The line breaks put the path on a line of its own between the two halves of the question.
inline constexpr bilingual_text missing_question{
    "The folder\n%1\ndoes not exist. Create it? After a restart Mnemarapad starts an empty "
    "database there.",
    "Katalog\n%1\nnie istnieje. Utworzyć go? Po ponownym uruchomieniu Mnemarapad zacznie w nim "
    "pustą bazę."};
// These are the answer buttons for missing_question, each with its own access key per language.
inline constexpr bilingual_text yes{"&Yes", "&Tak"};
inline constexpr bilingual_text no{"&No", "&Nie"};
// This text takes the path in place of %1, like missing_question.
inline constexpr bilingual_text cannot_create{"Cannot create the folder\n%1",
                                              "Nie można utworzyć katalogu\n%1"};

}  // namespace mnemara::settings_text
