// Texts as a search compares them: lower case, without diacritics, with the
// item markup left out, so that "zolw" finds "<b>Żółw</b>".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace mnemara {

enum class fold_markup { hide, keep };

// Writes the folded form of source to out, which has room for
// source.size() bytes (folding never lengthens a text); returns its length.
// ASCII letters go to lower case; the Latin letters with diacritics of
// Latin-1 and Latin Extended-A go to their base letters ("ł" to "l", "ß" to
// "ss"); Greek and Cyrillic capitals to their small letters; combining
// marks are dropped. Other bytes stay as they are. Hiding markup leaves out
// the formatting tags and the media tags with their paths, as a pane does.
std::size_t fold_for_search(std::string_view source, char* out,
                            fold_markup markup = fold_markup::hide);

// False only when the folded source (markup hidden) surely does not
// contain `needle`, itself folded: a test far cheaper than the fold, which
// rules out most texts of a search.
bool may_contain_folded(std::string_view source, std::string_view needle);

// The same into a string, for what a learner types: markup there is text.
std::string folded(std::string_view source, fold_markup markup = fold_markup::keep);

}  // namespace mnemara
