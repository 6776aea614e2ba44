/*
 * Covers the text handling between the stored cards and what panes display. strip_markup hides
 * formatting tags. extract_media and display_text move media tags out of a text into a pane_media
 * buffer, which lists images first and resolves sound and image files through media_file.
 * pane_text and stored_text convert line endings and cut the text at a byte limit without
 * splitting a UTF-8 sequence.
 */
#include "session/markup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mnemara {
namespace {

// Lowercase b and i tags are removed only while some are open, so a stray closing tag stays; a
// closing span is removed even when no span was opened; uppercase tags, and tags with no '>', stay
// as written.
TEST(markup, StripHidesFormattingTags) {
  struct case_t {
    const char* stored;
    const char* shown;
  };
  const case_t cases[] = {
      {"a <b>bold</b> word", "a bold word"},
      {"</i> typed before any start", "</i> typed before any start"},
      {"<b>x</i> y", "x y"},  // the counter does not check which tag closes
      {"<b><i>x</i></b></b>", "x</b>"},
      {"<span style=\"color:red\">red</span> text", "red text"},
      {"<span style=never closed", "<span style=never closed"},
      {"</span>alone", "alone"},
      {"<B>upper</B>", "<B>upper</B>"},
      {"<b", "<b"},
      {"</b", "</b"},
  };
  for (const case_t& c : cases) EXPECT_EQ(strip_markup(c.stored), c.shown) << c.stored;
}

// The removed tags leave their surrounding spaces, hence the double space, and display_text
// appends an "<img>" marker; a relative file is joined to the data directory.
TEST(markup, MediaTagsMoveToTheBufferImagesFirst) {
  pane_media media;
  const std::string shown =
      display_text("word <snd>ding.wav</snd><img>pics/cat.png</img> second", "/home/u/db/", media);
  EXPECT_EQ(shown, "word  second <img>");
  EXPECT_EQ(media.tags, "<img>pics/cat.png</img><snd>ding.wav</snd>");
  EXPECT_EQ(media.sounds, std::vector<std::string>{"/home/u/db/ding.wav"});
  EXPECT_EQ(first_image(media.tags, "/home/u/db/"), "/home/u/db/pics/cat.png");
}

// A drive path is kept in the tags but is never played; a backslashed absolute path becomes
// "/abs/c.wav", and "/db" gets a separator added before "a.wav".
TEST(markup, EverySoundIsStartedAndDrivePathsOnlyMoved) {
  std::string text = "<snd>a.wav</snd>x<snd>C:\\b.wav</snd><snd>\\abs\\c.wav</snd>";
  const pane_media media = extract_media(text, "/db");
  EXPECT_EQ(text, "x");
  EXPECT_EQ(media.tags, "<snd>a.wav</snd><snd>C:\\b.wav</snd><snd>\\abs\\c.wav</snd>");
  EXPECT_EQ(media.sounds, (std::vector<std::string>{"/db/a.wav", "/abs/c.wav"}));
}

// A picture that cannot be opened still counts: it shows as missing.
TEST(markup, ImagesAreListedAsFilesOrAsWritten) {
  // Unlike sounds, a drive path image is still listed, exactly as written.
  std::string text = "<img>a.png</img>x<img>C:\\b.png</img><img>\\abs\\c.png</img>";
  const pane_media media = extract_media(text, "/db");
  EXPECT_EQ(text, "x");
  EXPECT_EQ(media.images, (std::vector<std::string>{"/db/a.png", "C:\\b.png", "/abs/c.png"}));
  EXPECT_TRUE(media.sounds.empty());
}

// A tag that is never closed ends the extraction: it and all the text after it stay, while the
// closed tag before it still moves.
TEST(markup, UnclosedTagsStayInTheText) {
  std::string text = "<img>a.png</img> <img>never closed <snd>s.wav";
  const pane_media media = extract_media(text, "/db/");
  EXPECT_EQ(media.tags, "<img>a.png</img>");
  EXPECT_EQ(text, " <img>never closed <snd>s.wav");
  EXPECT_TRUE(media.sounds.empty());
}

TEST(markup, MediaFilesFollowThePathRule) {
  struct case_t {
    const char* path;
    const char* data_dir;
    std::optional<std::string> file;
  };
  const std::string long_name(600, 'n');
  // The 600-byte name and the drive paths, including the form "C:cat.png" below, have no file.
  const case_t cases[] = {
      {"pics/cat.png", "/db/", "/db/pics/cat.png"},
      {"pics\\cat.png", "/db", "/db/pics/cat.png"},  // written on the handheld
      {"/usr/share/cat.png", "/db/", "/usr/share/cat.png"},
      {"\\cards\\cat.png", "/db/", "/cards/cat.png"},
      {"C:\\cat.png", "/db/", std::nullopt},
      {long_name.c_str(), "/db/", std::nullopt},
  };
  for (const case_t& c : cases) EXPECT_EQ(media_file(c.path, c.data_dir), c.file) << c.path;
  EXPECT_EQ(first_image("<img>C:cat.png</img>", "/db/"), std::nullopt);
  EXPECT_EQ(first_image("<img>unclosed", "/db/"), std::nullopt);
  EXPECT_EQ(first_image("<snd>a.wav</snd>", "/db/"), std::nullopt);
}

TEST(markup, PaneTextCarriesCarriageReturnsAndIsCutAtACharacter) {
  // stored_text turns only CRLF back into LF, so the lone CR before "third" stays.
  EXPECT_EQ(pane_text("\nfirst\nsecond\r\nthird"), "\r\nfirst\r\nsecond\r\nthird");
  EXPECT_EQ(stored_text("\r\nfirst\r\nsecond\rthird"), "\nfirst\nsecond\rthird");

  // "ż" takes two bytes: a limit falling inside it keeps the byte before.
  const std::string polish = std::string(8190, 'a') + "\xC5\xBC";
  EXPECT_EQ(pane_text(polish), std::string(8190, 'a'));
  const std::string emoji = std::string(8189, 'a') + "\xF0\x9F\x98\x80";
  EXPECT_EQ(pane_text(emoji), std::string(8189, 'a'));
  const std::string fits = std::string(8189, 'a') + "\xC5\xBC";
  EXPECT_EQ(pane_text(fits), fits);
  // Line feeds that grow the text past the limit are not left half.
  const std::string feeds = std::string(8190, 'a') + "\n";
  EXPECT_EQ(pane_text(feeds), std::string(8190, 'a'));
}

TEST(markup, CutAtCharacterKeepsWholeSequences) {
  const std::string text = "a\xC5\xBC\xE2\x82\xAC";  // a, ż, €
  // A limit inside "ż" (2) or inside "€" (4, 5) falls back to the last whole character; a limit of
  // 7, past the 6-byte text, keeps all of it.
  const std::size_t kept[] = {0, 1, 1, 3, 3, 3, 6, 6};
  for (std::size_t limit = 0; limit < 8; ++limit) {
    EXPECT_EQ(cut_at_character(text, limit).size(), kept[limit]) << limit;
  }
}

}  // namespace
}  // namespace mnemara
