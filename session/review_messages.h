// The review screen's texts in both languages: its mode buttons, the
// messages that end a review, the questions asked before a deletion and the
// messages about a typed item, the idle status's folder line and the title's
// edit-mode mark. Every view of the screen shows these.
#pragma once

#include <array>

#include "core/records.h"
#include "platform/bilingual_text.h"

namespace mnemara::review_text {

// The mode buttons of the idle screen.
inline constexpr bilingual_text scheduled_button{"Do scheduled reviews", "Nauka"};
inline constexpr bilingual_text add_button{"Add new items", "Dodaj"};
inline constexpr bilingual_text queue_button{"Add items from queue", "Nowe"};
inline constexpr bilingual_text forced_button{"Force reviews", "Wymuś"};

// Grading the last item.
inline constexpr bilingual_text no_more_scheduled_graded{"No more scheduled reviews for today.",
                                                         "Nie ma więcej powtórek na dziś."};
inline constexpr bilingual_text no_more_forced_graded{"No more items.", "Nie ma więcej jednostek."};
inline constexpr bilingual_text no_more_queue_graded{"No more items in the queue.",
                                                     "Nie ma więcej jednostek w kolejce."};
inline constexpr bilingual_text no_more_queue_in_category{
    "No more items in queue in the selected category.",
    "Nie ma więcej jednostek w kolejce w wybranej kategorii"};
inline constexpr bilingual_text no_more_queue_in_categories{
    "No more items in queue in the selected categories.",
    "Nie ma więcej jednostek w kolejce w wybranych kategoriach."};

// What each grade means, for the grade buttons' tooltips.
inline constexpr std::array<bilingual_text, grade_count> grade_meanings{{
    {"0: did not know at all", "0: nie wiem zupełnie nic"},
    {"1: wrong, though the answer looks familiar", "1: źle, choć odpowiedź wygląda znajomo"},
    {"2: wrong, though it was close", "2: źle, choć było blisko"},
    {"3: right, with a real effort", "3: dobrze, z dużym wysiłkiem"},
    {"4: right, after a moment", "4: dobrze, po chwili namysłu"},
    {"5: perfect, at once", "5: doskonale, od razu"},
}};

// The interval a grade gives, short enough for a grade button.
inline constexpr bilingual_text interval_today{"today", "dziś"};
inline constexpr bilingual_text interval_days{"%ud", "%u d"};
inline constexpr bilingual_text interval_months{"%umo", "%u mies."};
inline constexpr bilingual_text interval_years{"%sy", "%s r."};

// The empty panes while new items are typed, and the category they go to.
inline constexpr bilingual_text question_placeholder{"Question", "Pytanie"};
inline constexpr bilingual_text answer_placeholder{"Answer", "Odpowiedź"};
inline constexpr bilingual_text category_line{"Category: %s", "Kategoria: %s"};

// Skipping or deleting the last item.
inline constexpr bilingual_text skipped_items_wait{
    "Only skipped items are left; they wait for your next review.",
    "Zostały tylko pominięte jednostki; czekają na następną naukę."};
inline constexpr bilingual_text no_more_forced_skipped{
    "No more items in the selected caetgories.",
    "Nie ma więcej jednostek w wyznaczonych kategoriach."};
inline constexpr bilingual_text no_more_queue{"No more items in queue.",
                                              "Nie ma więcej jednostek w kolejce."};
inline constexpr bilingual_text no_more_scheduled_deleted{"No more scheduled reviews.",
                                                          "Nie ma więcej wyznaczonych powtórek."};

// The confirmation before a deletion: the Polish wording differs by where
// the request came from.
inline constexpr bilingual_text delete_caption_menu{"Deleting Item", "Kasowanie elementu."};
inline constexpr bilingual_text delete_caption{"Deleting Item", "Kasowanie elementu"};
inline constexpr bilingual_text delete_visible{"Do you want to delete currently visible item?",
                                               "Czy chcesz skasować aktualnie widoczny element?"};
inline constexpr bilingual_text delete_selected{
    "Do you want to delete currently visible item?",
    "Czy chcesz skasować aktualnie zaznaczony element?"};
inline constexpr bilingual_text delete_visible_answer_pane{
    "Do you want to delete currently visible item?",
    "Czy chcesz wykasować aktualnie widoczny element?"};

// A typed item that lacks a text; the Polish caption of the first differs
// between the grade buttons and the OK button.
inline constexpr bilingual_text both_needed_caption_grade{"Question and answer needed",
                                                          "Pytanie i odpowiedź"};
inline constexpr bilingual_text both_needed_caption_ok{"Question and answer needed",
                                                       "Pytanie i odpowiedź."};
inline constexpr bilingual_text both_needed{"Please type question and answer.",
                                            "Wpisz proszę pytanie i odpowiedź."};
inline constexpr bilingual_text question_needed_caption{"Question needed", "Potrzebne pytanie"};
inline constexpr bilingual_text question_needed{"Please type a question.", "Wpisz proszę pytanie."};
inline constexpr bilingual_text answer_needed_caption{"Answer needed", "Potrzebna odpowiedź"};
inline constexpr bilingual_text answer_needed{"Please type an answer.", "Wpisz proszę odpowiedź."};

// Leaving the adding with text in a pane.
inline constexpr bilingual_text discard_caption{"New Item", "Nowy element"};
inline constexpr bilingual_text discard_question{"Discard the new item?", "Odrzucić nowy element?"};

// The idle status's last line: which data directory is open.
inline constexpr bilingual_text data_folder{"Database: %s", "Baza: %s"};

// After the window title while edit mode is on.
inline constexpr bilingual_text edit_mode_title{" — edit mode", " — tryb edycji"};

}  // namespace mnemara::review_text
