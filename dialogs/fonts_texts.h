// The fonts dialog's texts in both languages.
#pragma once

#include "platform/bilingual_text.h"

namespace mnemara::fonts_text {

inline constexpr bilingual_text title{"Fonts", "Fonty"};
inline constexpr bilingual_text ok{"OK", "OK"};
inline constexpr bilingual_text cancel{"Cancel", "Anuluj"};

inline constexpr bilingual_text question_font{"&Question font", "Font &pytania"};
inline constexpr bilingual_text answer_font{"&Answer font", "Font &odpowiedzi"};
inline constexpr bilingual_text face{"Face:", "Krój:"};
inline constexpr bilingual_text smooth{"Smooth edges (antialiasing)", "Wygładzaj krawędzie"};
inline constexpr bilingual_text font_size{"Font size:", "Rozmiar fontu"};
inline constexpr bilingual_text small{"Small", "Mały"};
inline constexpr bilingual_text big{"Big", "Duży"};
// The slider's position as a number; %1 is the height in pixels.
inline constexpr bilingual_text pixels{"%1 px", "%1 px"};

}  // namespace mnemara::fonts_text
