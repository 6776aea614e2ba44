// The categories dialog's texts in both languages: its menu, the name
// prompts and the boxes that refuse a name or ask before a deletion.
#pragma once

#include "platform/bilingual_text.h"

namespace mnemara::categories_text {

// A tree item: name, subtree items, due reviews in and below, queued items.
inline constexpr const char* label{"%s (i:%d,r:%d,q:%d)"};
// What the label's letters mean: under the tree, and each item's tooltip.
inline constexpr bilingual_text legend{"i: items, r: reviews due, q: waiting in the queue",
                                       "i: elementy, r: powtórki do zrobienia, q: czekające w "
                                       "kolejce"};
inline constexpr bilingual_text counts_tip{
    "Items: %d\nReviews due: %d\nWaiting in the queue: %d",
    "Elementy: %d\nPowtórki do zrobienia: %d\nCzekające w kolejce: %d"};

inline constexpr bilingual_text title{"Categories", "Kategorie"};
inline constexpr bilingual_text ok{"OK", "OK"};
inline constexpr bilingual_text cancel{"Cancel", "Anuluj"};
inline constexpr bilingual_text yes{"&Yes", "&Tak"};
inline constexpr bilingual_text no{"&No", "&Nie"};

inline constexpr bilingual_text create_category{"Create New Category", "Stwórz nową kategorię"};
inline constexpr bilingual_text create_subcategory{"Create New Subcategory",
                                                   "Stwórz nową podkategorię."};
inline constexpr bilingual_text rename_category{"Edit Category Name", "Edytuj nazwę kategorii"};
inline constexpr bilingual_text delete_category{"Delete Category", "Skasuj kategorię"};

inline constexpr bilingual_text new_category_name{"New category name:", "Nowa nazwa kategorii"};
inline constexpr bilingual_text new_subcategory_name{"New subcategory name:",
                                                     "Nazwa nowej podkategorii:"};

inline constexpr bilingual_text name_exists_caption{"Category Already Exists",
                                                    "Kategoria już istnieje"};
inline constexpr bilingual_text name_exists{"Category having the name already exists.",
                                            "Kategoria z taką nazwą już istnieje."};

inline constexpr bilingual_text deleting_caption{"Deleting Category", "Kasowanie kategorii"};
// Name, subtree items, queued items, subcategories.
inline constexpr bilingual_text deleting_question{
    "Do you want to delete selected category along with its contents?\n\nCategory name: "
    "%s\nItems: %d\nQueue items: %d\nChild categories: %d",
    "Czy chcesz skasować wybraną kategorię razem z wszystkimi elementami?\n\nNazwa kategorii: "
    "%s\nJednostek: %d\nW kolejce: %d\nPodkategorii: %d"};

}  // namespace mnemara::categories_text
