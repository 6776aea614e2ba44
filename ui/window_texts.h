// The main window's own texts in both languages: menus, buttons, the pane
// menu, the boxes about the data directory at start, the sync's spinner, the
// import from a file. What the app layer says is in app/app_texts.h.
#pragma once

#include "platform/bilingual_text.h"

namespace mnemara::window_text {

// Each text holds the English wording first and the Polish second, and tr_text picks one. An &
// marks the letter Qt underlines and binds to Alt, so Alt+F opens this menu in English and Alt+P
// in Polish.
inline constexpr bilingual_text file_menu{"&File", "&Plik"};
// Labels ending in three dots belong to commands whose handlers open a box first, as settings_box
// and fonts_box do.
inline constexpr bilingual_text settings{"Settings...", "Ustawienia..."};
inline constexpr bilingual_text fonts{"Fonts...", "Fonty..."};
inline constexpr bilingual_text import_from_file{"Import from file...", "Importuj z pliku..."};
// The title of the file dialog, so it carries no dots, unlike the menu entry above it.
inline constexpr bilingual_text import_caption{"Import from File", "Importuj z pliku"};
// A Qt file-dialog filter: a description, then wildcard patterns in parentheses separated by
// spaces. Only the description is translated, and both languages keep the same patterns.
inline constexpr bilingual_text import_filter{
    "Packages and tab-separated files (*.apkg *.colpkg *.tsv *.txt)",
    "Pakiety i pliki rozdzielane tabulatorami (*.apkg *.colpkg *.tsv *.txt)"};
inline constexpr bilingual_text import_export{"Import/Export", "Import/Eksport"};
inline constexpr bilingual_text network{"Network", "Sieć"};
inline constexpr bilingual_text autosync{"Autosync", "Autosynchronizacja"};
inline constexpr bilingual_text import_database{"Import", "Import"};
inline constexpr bilingual_text sync_account{"Sync Account...", "Konto synchronizacji..."};
inline constexpr bilingual_text export_database{"Export", "Eksport"};
inline constexpr bilingual_text exit{"Exit", "Wyjście"};

inline constexpr bilingual_text edit_menu{"&Edit", "&Edycja"};
// build_menus sets this text a second time, with a tab and the native name of the Delete key
// appended.
inline constexpr bilingual_text delete_item{"Delete Item...", "Skasuj element..."};
inline constexpr bilingual_text cancel_last_grade{"Cancel Last Grade", "Anuluj ostatnią ocenę"};
inline constexpr bilingual_text edit_mode{"Edit Mode", "Tryb edycji"};
inline constexpr bilingual_text categories{"Categories...", "Kategorie..."};
inline constexpr bilingual_text browse_items{"Browse items...", "Przeglądaj elementy..."};

// Alt+S opens this menu in both languages.
inline constexpr bilingual_text sync_menu{"&Sync", "&Synchronizacja"};

// The panes' context menu.
inline constexpr bilingual_text cut{"Cut", "Wytnij"};
inline constexpr bilingual_text copy{"Copy", "Kopiuj"};
inline constexpr bilingual_text paste{"Paste", "Wklej"};
inline constexpr bilingual_text undo{"Undo", "Cofnij"};
inline constexpr bilingual_text delete_this_item{"Delete This Item", "Skasuj ten element"};

// Why a picture of an item is not shown, before its file; the sound mark.
inline constexpr bilingual_text picture_not_found{"Picture not found:", "Nie znaleziono obrazka:"};
inline constexpr bilingual_text picture_unreadable{"Picture cannot be read:",
                                                   "Nie można odczytać obrazka:"};
inline constexpr bilingual_text picture_too_large{"Picture too large to show:",
                                                  "Obrazek jest za duży, by go pokazać:"};
// The (R) is only part of the label in both languages; this text binds no key.
inline constexpr bilingual_text play_again{"Play the sound again (R)",
                                           "Odtwórz dźwięk ponownie (R)"};

// The idle status of an empty database: the File menu, its import entry and
// that entry's key fill it in.
inline constexpr bilingual_text first_steps{
    "Press Insert to type your first items, or %s > %s (%s).",
    "Naciśnij Insert, aby wpisać pierwsze elementy, albo wybierz %s > %s (%s)."};

// Po&moc puts the Polish mnemonic on m, because &Plik already takes P in the Polish menu bar.
inline constexpr bilingual_text help_menu{"&Help", "Po&moc"};
inline constexpr bilingual_text about{"About", "O programie"};
inline constexpr bilingual_text statistics{"Statistics", "Statystyki"};

// The spaces are part of the text and widen the bar's buttons; the Polish Skip label has none.
inline constexpr bilingual_text stop{"  Stop  ", "  Stop  "};
inline constexpr bilingual_text skip{"  Skip  ", "Pomiń"};
// The keys named in these tips live in the text only. Skip's Ctrl+Right matches the shortcut
// build_menus sets, and if either key changes, both languages must change with it.
inline constexpr bilingual_text stop_tip{"Back to the start screen (Esc)",
                                         "Powrót do ekranu startowego (Esc)"};
inline constexpr bilingual_text skip_tip{"Another item now, this one later (Ctrl+Right)",
                                         "Inny element teraz, ten później (Ctrl+Strzałka w prawo)"};

inline constexpr bilingual_text message_caption{"Mnemara", "Mnemara"};
// The mnemonics are Y and N in English and T and N in Polish, so in a box with both buttons each
// letter stays distinct.
inline constexpr bilingual_text yes{"&Yes", "&Tak"};
inline constexpr bilingual_text no{"&No", "&Nie"};
inline constexpr bilingual_text ok{"OK", "OK"};

// The data directory at start.
inline constexpr bilingual_text missing_caption{"Data Folder Missing", "Brak katalogu bazy"};
// There are two %s in both languages: the folder from the settings first, then the default folder.
// The Polish keeps the same order, so the arguments are filled the same way for either language.
inline constexpr bilingual_text missing_question{
    "The data folder set in the settings does not exist:\n%s\n\nIf it is on a drive that is not "
    "connected, quit and connect it first. Otherwise create it and start an empty database "
    "there, or use the default folder.\nDefault folder: %s",
    "Katalog bazy wybrany w ustawieniach nie istnieje:\n%s\n\nJeśli leży na dysku, który nie jest "
    "podłączony, zakończ i podłącz go. W przeciwnym razie utwórz go i zacznij w nim pustą bazę "
    "albo użyj katalogu domyślnego.\nDomyślny katalog: %s"};
// These are the three buttons of that box. Their mnemonics C, D and Q become U, d and Z in Polish,
// each distinct within the box.
inline constexpr bilingual_text create_folder{"&Create It", "&Utwórz"};
inline constexpr bilingual_text use_default_folder{"Use &Default Folder", "Użyj &domyślnego"};
inline constexpr bilingual_text quit{"&Quit", "&Zakończ"};
inline constexpr bilingual_text cannot_access_caption{"Cannot Access Directory",
                                                      "Brak dostępu do katalogu"};
// The same two %s in the same order as missing_question: the set directory, then the default one.
inline constexpr bilingual_text cannot_access_question{
    "Cannot access nor create directory that is set in settings:\n%s\n\nShould I start using "
    "default directory?\nDefault dir: %s",
    "Brak dostępu do katalogu, który jest ustawiony w opcjach:\n%s\n\nUruchomić Mnemara z bazą w "
    "domyślnym katalogu?\nDomyślny katalog: %s"};
inline constexpr bilingual_text not_accessible_caption{"Directory Not Accessible",
                                                       "Katalog niedostępny."};

// Closing: the database could not be written.
inline constexpr bilingual_text not_saved_caption{"Database Not Saved",
                                                  "Baza nie została zapisana"};
// A single %s, filled with the folder the save was aimed at.
inline constexpr bilingual_text not_saved{
    "The learning database could not be saved in:\n%s\n\nThe previous files were kept.",
    "Nie udało się zapisać bazy nauki w katalogu:\n%s\n\nPoprzednie pliki zostały zachowane."};
// Saving as you go: a save failed.
inline constexpr bilingual_text not_saved_yet{
    "The learning database could not be saved in:\n%s\n\nWhat you do stays in memory; the "
    "save is tried again in a minute and when the program closes.",
    "Nie udało się zapisać bazy nauki w katalogu:\n%s\n\nTo, co robisz, zostaje w pamięci; "
    "zapis zostanie ponowiony za minutę i przy zamknięciu programu."};

// Sync.
inline constexpr bilingual_text spinner[4] = {
    {"Please wait. /", "Proszę czekać. /"},
    {"Please wait. |", "Proszę czekać. |"},
    {"Please wait. \\", "Proszę czekać. \\"},
    {"Please wait. -", "Proszę czekać. -"},
};

}  // namespace mnemara::window_text
