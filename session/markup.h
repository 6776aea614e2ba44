// The inline markup of item texts, as every front end shows it: formatting
// tags (<b>, <u>, <s>, <i>, <span style=...>) are hidden, media tags
// (<img>path</img>, <snd>path</snd>) are taken out of the text into the
// pane's media buffer, and an image leaves the marker " <img>" behind.
// Plain text functions; the front ends play sounds and open images.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/records.h"

namespace mnemara {

// Longest text a pane holds, terminator included (bytes of UTF-8, units of
// UTF-16 alike).
inline constexpr std::size_t pane_text_limit = max_text_bytes + 1;
// Longest media path, terminator included.
inline constexpr std::size_t media_path_limit = 512;

inline constexpr std::string_view image_marker = " <img>";

// The source without its formatting tags. An end tag is removed only while
// a start tag is open (which one is not checked); a "<span style=" with no
// later ">" is shown as typed.
std::string strip_markup(std::string_view source);

// What the media tags of one text became.
struct pane_media {
  // The image tags in their order, then the sound tags in theirs, each
  // whole from its opening to its closing tag.
  std::string tags;
  // Files of the image tags, in order; a path that names no file here (a
  // drive, too long) is kept as written, and shows as a missing picture.
  std::vector<std::string> images;
  // Files of the sound tags to start, in order; each cuts the one before
  // it off. A path naming a drive ("C:...") or too long is not played.
  std::vector<std::string> sounds;
};

// Takes every complete image tag, then every complete sound tag, out of
// text (shortened in place); an opening tag without its closing tag ends
// the search for that kind. Relative paths are taken under data_dir.
pane_media extract_media(std::string& text, std::string_view data_dir);

// The file of the first image tag of a media buffer, when there is one that
// can be opened.
std::optional<std::string> first_image(std::string_view media, std::string_view data_dir);

// A tag's path as a file: "\" written by the handheld becomes "/", a
// relative path goes under data_dir. None when it names a drive ("C:...")
// or the whole path would not fit media_path_limit.
std::optional<std::string> media_file(std::string_view path, std::string_view data_dir);

// The display text of a stored text: media out (into media), formatting
// hidden, " <img>" added when an image was taken out.
std::string display_text(std::string_view stored, std::string_view data_dir, pane_media& media);

// A pane's text from a stored one: a carriage return before every line
// feed that lacks one, and no more than pane_text_limit - 1 bytes, cut at a
// character boundary.
std::string pane_text(std::string_view text);

// A stored text from a pane's: carriage-return/line-feed pairs become line
// feeds.
std::string stored_text(std::string_view pane);

// The longest prefix of text that has at most limit bytes and does not end
// inside a UTF-8 sequence.
std::string_view cut_at_character(std::string_view text, std::size_t limit);

}  // namespace mnemara
