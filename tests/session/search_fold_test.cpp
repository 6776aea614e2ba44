// Folding for search, and the quick test that lets a search skip the fold:
// it may say "perhaps" too often, but never "no" for a text that holds the
// needle.
#include "session/search_fold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mnemara {
namespace {

TEST(search_fold, FoldsCaseDiacriticsAndHidesMarkup) {
  const struct {
    const char* source;
    const char* folded;
  } cases[] = {
      {"Żółw ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż", "zolw acelnoszz acelnoszz"},
      {"Straße Æon Œuvre façade naïve", "strasse aeon oeuvre facade naive"},
      {"ЖУК Ωμέγα", "жук ωμέγα"},
      {"z\xCC\x87olw", "zolw"},  // a combining dot above
      {"<b>Wa</b>rs<i>z</i>awa<span style=\"x\">!</span>", "warszawa!"},
      {"K2 <img>k2.jpg</img>szczyt<snd>a.wav</snd>", "k2 szczyt"},
      {"a < b </b> <img>open", "a < b </b> <img>open"},  // no tag: text
      {"bad \xFF byte \xC5", "bad \xFF byte \xC5"},
  };
  for (const auto& c : cases) {
    std::string out(std::string_view(c.source).size(), '\0');
    out.resize(fold_for_search(c.source, out.data()));
    EXPECT_EQ(out, c.folded) << c.source;
  }
  EXPECT_EQ(folded("<B>Żółw</B>"), "<b>zolw</b>") << "what is typed keeps its tags";
}

TEST(search_fold, TheQuickTestNeverMissesANeedle) {
  const std::vector<std::string> texts = {
      "Capital of Poland?",
      "short",
      "exactly8",
      "exactly_9",
      "A_B@C[D]E^F`G{H}I~J\\K|L",
      "Mixed CASE words Across Sixteen+",
      "ends with a pair zq",
      "<b>Bold</b> start and plain tail text",
      "Łódź is in Poland, not far",
      "digits 0123456789 and spaces",
  };
  for (const std::string& text : texts) {
    const std::string shown = [&] {
      std::string out(text.size(), '\0');
      out.resize(fold_for_search(text, out.data()));
      return out;
    }();
    for (std::size_t length = 1; length <= 3; ++length) {
      for (std::size_t at = 0; at + length <= shown.size(); ++at) {
        const std::string needle = shown.substr(at, length);
        EXPECT_TRUE(may_contain_folded(text, needle)) << text << " / " << needle;
      }
    }
  }
  // The point of it: plain texts without the needle are ruled out.
  EXPECT_FALSE(may_contain_folded("Capital of Poland?", "zq"));
  EXPECT_FALSE(may_contain_folded("Capital of Poland?", "q"));
  EXPECT_FALSE(may_contain_folded("A_B@C[D]E^F`G{H}I~J", "_c"));
}

}  // namespace
}  // namespace mnemara
