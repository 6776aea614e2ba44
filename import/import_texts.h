// What an import says, in both languages: its summary, why a file is
// refused, and the warnings about notes and media it passed over.
#pragma once

#include "platform/bilingual_text.h"

namespace mnemara::import_text {

// %zu: items, to the queue, with their schedule, media files.
inline constexpr bilingual_text summary{
    "Imported %zu items (%zu to the queue, %zu with their schedule), %zu media files.",
    "Zaimportowano elementy: %zu (do kolejki: %zu, z harmonogramem: %zu), pliki multimediów: %zu."};

// After the summary, when there are any. %zu: their number.
inline constexpr bilingual_text updated{
    " %zu items imported before were given their cards' new texts.",
    " Elementy zaimportowane wcześniej, które otrzymały nowe teksty swoich kart: %zu."};
// Appended after the summary like updated, hence the leading space; %zu: the number of cards
// passed over. In every pair the English text comes first and the Polish one second, and both must
// keep the same conversions in the same order, since one set of arguments fills either.
inline constexpr bilingual_text empty_cards{
    " %zu cards on which nothing of their note shows were passed over.",
    " Pominięto karty, na których nie widać nic z ich notatki: %zu."};

// Refusals; nothing is changed after any of them. %s: a detail.
inline constexpr bilingual_text unknown_type{
    "unknown file type; mnemara import reads .apkg and .colpkg packages and .tsv or .txt files",
    "nieznany rodzaj pliku; mnemara import czyta pakiety .apkg i .colpkg oraz pliki .tsv i .txt"};
// %s: the detail of why reading the file failed.
inline constexpr bilingual_text cannot_read{"cannot read the file: %s",
                                            "nie można odczytać pliku: %s"};
// The reasons from the zip_ texts and the later package texts start lowercase and have no full
// stop, so they read inside these parentheses.
inline constexpr bilingual_text damaged_package{"the package is damaged (%s)",
                                                "pakiet jest uszkodzony (%s)"};
// %s takes the version as text; the English text quotes the export option's label, while the
// Polish one describes it instead.
inline constexpr bilingual_text newer_format{
    "the package is of version %s, newer than this program reads; export the deck again with "
    "\"Support older Anki versions\" checked",
    "pakiet ma wersję %s, nowszą niż ta, którą ten program czyta; wyeksportuj talię ponownie "
    "w formacie zgodnym ze starszymi wersjami programu"};
// Takes no arguments; the three collection file names are fixed in both languages.
inline constexpr bilingual_text no_collection{
    "the package holds no collection (collection.anki21b, collection.anki21 or collection.anki2)",
    "pakiet nie zawiera kolekcji (collection.anki21b, collection.anki21 ani collection.anki2)"};
// %s: a reason such as one of the collection_ texts further down.
inline constexpr bilingual_text damaged_collection{"the collection in the package is damaged (%s)",
                                                   "kolekcja w pakiecie jest uszkodzona (%s)"};
// %s: a reason such as media_list_not_names or media_entry_nameless.
inline constexpr bilingual_text damaged_media_list{
    "the media list of the package is damaged (%s)",
    "lista multimediów w pakiecie jest uszkodzona (%s)"};
// Matches apply_failure::no_room, which apply_plan returns before copying any media or adding
// anything.
inline constexpr bilingual_text no_room{"no room for more categories",
                                        "brak miejsca na kolejne kategorie"};
// Takes no arguments, so the offending path is not named in the message.
inline constexpr bilingual_text bad_category{"a category path with an empty part",
                                             "ścieżka kategorii z pustą częścią"};
// A media file, the media folder, the system's reason.
inline constexpr bilingual_text media_not_copied{
    "media files not copied: %s cannot be copied into %s: %s",
    "nie skopiowano plików multimediów: nie można skopiować %s do %s: %s"};
// The %llu conversion expects an unsigned long long; the limit is in MiB.
inline constexpr bilingual_text file_too_large{"it is larger than %llu MiB",
                                               "ma więcej niż %llu MiB"};
inline constexpr bilingual_text no_scratch_folder{"no temporary folder can be made",
                                                  "nie można utworzyć katalogu tymczasowego"};

// Why a package could not be unpacked, inside the parentheses of
// damaged_package. %s: an entry's name, or the system's reason.
inline constexpr bilingual_text zip_cannot_open{"the file cannot be opened: %s",
                                                "nie można otworzyć pliku: %s"};
inline constexpr bilingual_text zip_unreadable{"the file cannot be read",
                                               "nie można odczytać pliku"};
inline constexpr bilingual_text zip_not_a_zip{"it is not a zip archive",
                                              "to nie jest archiwum zip"};
inline constexpr bilingual_text zip_damaged{"its table of contents is damaged",
                                            "jego spis zawartości jest uszkodzony"};
inline constexpr bilingual_text zip_entry_damaged{"%s is damaged", "plik %s jest uszkodzony"};
inline constexpr bilingual_text zip_encrypted{"%s is encrypted", "plik %s jest zaszyfrowany"};
inline constexpr bilingual_text zip_unsupported{"it uses a kind of zip that cannot be read",
                                                "używa odmiany zip, której nie da się odczytać"};
inline constexpr bilingual_text zip_missing_entry{"%s is missing", "brak pliku %s"};
// Two conversions: the entry's name first, then the limit in MiB as unsigned long long, in the
// same order in the Polish text.
inline constexpr bilingual_text zip_too_large{"%s is larger than %llu MiB",
                                              "plik %s ma więcej niż %llu MiB"};
// Two %s: the entry's name first, then the system's reason.
inline constexpr bilingual_text zip_cannot_write{"%s cannot be unpacked: %s",
                                                 "nie można rozpakować pliku %s: %s"};
inline constexpr bilingual_text zip_out_of_memory{"not enough memory", "za mało pamięci"};

// The rest of a package that cannot be read.
inline constexpr bilingual_text unpacks_too_large{"it unpacks to more than %llu GiB",
                                                  "po rozpakowaniu ma więcej niż %llu GiB"};
// A reason for damaged_media_list, with no arguments.
inline constexpr bilingual_text media_list_not_names{"it is not a list of file names",
                                                     "to nie jest lista nazw plików"};
inline constexpr bilingual_text media_entry_nameless{"entry %s has no file name",
                                                     "wpis %s nie ma nazwy pliku"};
// The collection's database, in place of SQLite's own messages.
inline constexpr bilingual_text collection_not_a_database{"it is not a database",
                                                          "to nie jest baza danych"};
// Like the other collection_ texts, it takes no arguments.
inline constexpr bilingual_text collection_damaged{"its data is damaged", "jej dane są uszkodzone"};
inline constexpr bilingual_text collection_other_layout{"its tables are not those of a collection",
                                                        "jej tabele nie są tabelami kolekcji"};
inline constexpr bilingual_text collection_unreadable{"it cannot be read",
                                                      "nie można jej odczytać"};
inline constexpr bilingual_text collection_no_record{"it has no collection record",
                                                     "nie ma w niej rekordu kolekcji"};
inline constexpr bilingual_text collection_bad_decks{"its list of decks cannot be read",
                                                     "nie można odczytać jej listy talii"};
inline constexpr bilingual_text collection_bad_notetypes{"its note types cannot be read",
                                                         "nie można odczytać jej typów notatek"};

// Warnings. %lld: the note's id; %s: a file name.
inline constexpr bilingual_text refused_media_name{
    "note %lld: media name \"%s\" refused (a path, \"..\" or a bad character); its tag was "
    "dropped",
    "notatka %lld: odrzucona nazwa pliku multimediów \"%s\" (ścieżka, \"..\" lub niedozwolony "
    "znak); znacznik pominięto"};
// Unlike refused_media_name and no_media_name_free, it does not say that the tag was dropped.
inline constexpr bilingual_text media_missing{
    "note %lld: media file \"%s\" is not in the package",
    "notatka %lld: pliku multimediów \"%s\" nie ma w pakiecie"};
// Fits media_placement::place giving none once no numbered name up to 999 is free.
inline constexpr bilingual_text no_media_name_free{
    "note %lld: no free name in media/ for \"%s\"; its tag was dropped",
    "notatka %lld: brak wolnej nazwy w media/ dla \"%s\"; znacznik pominięto"};
// The 8190-byte limit is written into both texts rather than passed as an argument, so both texts
// must change along with it.
inline constexpr bilingual_text too_long{
    "note %lld: a text is longer than 8190 bytes; its card was passed over",
    "notatka %lld: tekst dłuższy niż 8190 bajtów; jej kartę pominięto"};
// Fits parse_imported_cards giving none for a damaged file; %s then names that file.
inline constexpr bilingual_text damaged_card_list{
    "%s is damaged; cards imported before are found by their texts only",
    "plik %s jest uszkodzony; wcześniej zaimportowane karty są rozpoznawane tylko po tekstach"};

}  // namespace mnemara::import_text
