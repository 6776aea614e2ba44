// The item browser's own texts in both languages; the questions before its
// actions and their counts afterwards are the session's (item_actions.h),
// the columns' titles and the states' names too (item_browser.h).
#pragma once

#include "platform/bilingual_text.h"

namespace mnemara::browser_text {

inline constexpr bilingual_text title{"Browse Items", "Przeglądanie elementów"};
// Both languages list the same query forms; only the word after the minus sign is translated.
inline constexpr bilingual_text search_hint{
    "Search: words, \"phrases\", cat:A/B, due, due:7, new, ivl>30, grade<3, rp=0, -term",
    "Szukaj: słowa, \"frazy\", cat:A/B, due, due:7, new, ivl>30, grade<3, rp=0, -wyraz"};
// %zu is the printf conversion for a std::size_t, so each form keeps exactly one and the count
// must be passed as a std::size_t.
inline constexpr bilingual_text matches{"Matches: %zu", "Pasujące elementy: %zu"};
inline constexpr bilingual_text all_categories{"All categories", "Wszystkie kategorie"};
inline constexpr bilingual_text question{"Question", "Pytanie"};
inline constexpr bilingual_text answer{"Answer", "Odpowiedź"};
inline constexpr bilingual_text edit_hint{"Ctrl+Enter saves, Escape reverts",
                                          "Ctrl+Enter zapisuje, Escape cofa zmiany"};
// The key names in parentheses are part of the label in both languages.
inline constexpr bilingual_text move{"Move to Category... (F2)", "Przenieś do kategorii... (F2)"};
inline constexpr bilingual_text remove{"Delete... (Del)", "Skasuj... (Del)"};
inline constexpr bilingual_text forget{"Forget...", "Zapomnij..."};
inline constexpr bilingual_text review_tomorrow{"Review Tomorrow...", "Powtórz jutro..."};
inline constexpr bilingual_text due_today{"Due Today...", "Na dziś..."};
inline constexpr bilingual_text select_all{"Select All Matches", "Zaznacz wszystkie pasujące"};
// In Qt labels "&" marks the following letter as the button's mnemonic, so each language has its
// own letters, such as T and N here.
inline constexpr bilingual_text yes{"&Yes", "&Tak"};
inline constexpr bilingual_text no{"&No", "&Nie"};
inline constexpr bilingual_text list_changed{
    "The items changed meanwhile; the list is shown anew. Select the items again.",
    "Elementy zmieniły się w międzyczasie; lista jest pokazana od nowa. Zaznacz elementy "
    "ponownie."};
inline constexpr bilingual_text saved{"Item saved.", "Element zapisany."};
// This text reports the lost item, while keep_typed_text below asks what to do with the typed
// text.
inline constexpr bilingual_text edited_item_gone{
    "The item being edited was deleted or changed elsewhere; your text stays here until you save "
    "it.",
    "Edytowany element został skasowany lub zmieniony gdzie indziej; wpisany tekst zostaje tutaj "
    "do zapisania."};
inline constexpr bilingual_text edited_item_gone_caption{"Item Deleted", "Element skasowany"};
// The "\n" splits the message from the question in both languages.
inline constexpr bilingual_text keep_typed_text{
    "The item you were editing was deleted or changed elsewhere (in the main window or by a "
    "sync).\n"
    "Keep your text as a new item at the end of the queue?",
    "Edytowany element został skasowany lub zmieniony gdzie indziej (w oknie głównym lub przez "
    "synchronizację).\nZachować wpisany tekst jako nowy element na końcu kolejki?"};
// The mnemonic letters differ between the two buttons in each language, so that Alt plus a letter
// picks just one.
inline constexpr bilingual_text keep{"&Keep as New Item", "&Zachowaj jako nowy element"};
inline constexpr bilingual_text discard{"&Discard", "&Odrzuć"};
inline constexpr bilingual_text kept_as_new{"Your text was kept as a new item in the queue.",
                                            "Wpisany tekst zachowano jako nowy element w kolejce."};

}  // namespace mnemara::browser_text
