// The item browser's own texts in both languages; the questions before its
// actions and their counts afterwards are the session's (item_actions.h),
// the columns' titles and the states' names too (item_browser.h).
#pragma once

#include "platform/bilingual_text.h"

namespace mnemara::browser_text {

inline constexpr bilingual_text title{"Browse Items", "Przeglądanie elementów"};
inline constexpr bilingual_text search_hint{
    "Search: words, \"phrases\", cat:A/B, due, due:7, new, ivl>30, grade<3, rp=0, -term",
    "Szukaj: słowa, \"frazy\", cat:A/B, due, due:7, new, ivl>30, grade<3, rp=0, -wyraz"};
inline constexpr bilingual_text matches{"Matches: %zu", "Pasujące elementy: %zu"};
inline constexpr bilingual_text all_categories{"All categories", "Wszystkie kategorie"};
inline constexpr bilingual_text question{"Question", "Pytanie"};
inline constexpr bilingual_text answer{"Answer", "Odpowiedź"};
inline constexpr bilingual_text edit_hint{"Ctrl+Enter saves, Escape reverts",
                                          "Ctrl+Enter zapisuje, Escape cofa zmiany"};
inline constexpr bilingual_text move{"Move to Category... (F2)", "Przenieś do kategorii... (F2)"};
inline constexpr bilingual_text remove{"Delete... (Del)", "Skasuj... (Del)"};
inline constexpr bilingual_text forget{"Forget...", "Zapomnij..."};
inline constexpr bilingual_text review_tomorrow{"Review Tomorrow...", "Powtórz jutro..."};
inline constexpr bilingual_text due_today{"Due Today...", "Na dziś..."};
inline constexpr bilingual_text select_all{"Select All Matches", "Zaznacz wszystkie pasujące"};
inline constexpr bilingual_text yes{"&Yes", "&Tak"};
inline constexpr bilingual_text no{"&No", "&Nie"};
inline constexpr bilingual_text list_changed{
    "The items changed meanwhile; the list is shown anew. Select the items again.",
    "Elementy zmieniły się w międzyczasie; lista jest pokazana od nowa. Zaznacz elementy "
    "ponownie."};
inline constexpr bilingual_text saved{"Item saved.", "Element zapisany."};

}  // namespace mnemara::browser_text
