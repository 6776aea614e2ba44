/*
 * Turns an item's stored text into what a pane shows, and back. display_text moves the complete
 * <img> and <snd> tags into a pane_media and resolves their paths against the data directory. It
 * then strips the format and span markup from what is left, and appends image_marker when an image
 * tag was found. pane_text and stored_text convert between the stored "\n" line ends and the
 * pane's "\r\n". pane_text also cuts the result on a UTF-8 character boundary below
 * pane_text_limit.
 */
#include "session/markup.h"

#include <algorithm>

namespace mnemara {
namespace {

constexpr std::string_view span_start = "<span style=";
constexpr std::string_view span_end = "</span>";

bool is_format_letter(char c) { return c == 'b' || c == 'u' || c == 's' || c == 'i'; }

// "<b>", "<u>", "<s>" or "<i>" at i.
bool format_start_at(std::string_view s, std::size_t i) {
  // The bounds check comes first, so a tag cut off at the end of the text is never read past that
  // end.
  return i + 2 < s.size() && s[i] == '<' && is_format_letter(s[i + 1]) && s[i + 2] == '>';
}

bool format_end_at(std::string_view s, std::size_t i) {
  return i + 3 < s.size() && s[i] == '<' && s[i + 1] == '/' && is_format_letter(s[i + 2]) &&
         s[i + 3] == '>';
}

struct media_kind {
  std::string_view open;
  std::string_view close;
};
constexpr media_kind image_tag{"<img>", "</img>"};
constexpr media_kind sound_tag{"<snd>", "</snd>"};

// Moves every complete tag of one kind from text to the end of tags, in
// their order; returns the paths they held.
std::vector<std::string> move_tags(std::string& text, const media_kind& kind, std::string& tags) {
  std::vector<std::string> paths;
  for (;;) {
    const std::size_t open = text.find(kind.open);
    if (open == std::string::npos) break;
    const std::size_t path_at = open + kind.open.size();
    const std::size_t close = text.find(kind.close, path_at);
    // An opening tag without its closing tag ends the search, so complete tags after it also stay
    // in the text.
    if (close == std::string::npos) break;
    const std::size_t end = close + kind.close.size();
    paths.push_back(text.substr(path_at, close - path_at));
    // The whole tag goes to tags, markers included, before it is erased; the next search from the
    // start then finds the following one.
    tags.append(text, open, end - open);
    text.erase(open, end - open);
  }
  return paths;
}

// A path like "C:\x.png" names a drive, and media_file refuses it.
bool names_a_drive(std::string_view path) { return path.size() > 1 && path[1] == ':'; }

bool is_absolute(std::string_view path) {
  return !path.empty() && (path.front() == '/' || path.front() == '\\');
}

// Bytes a UTF-8 sequence starting with lead takes; 1 for a stray byte.
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

std::string strip_markup(std::string_view source) {
  std::string shown;
  shown.reserve(source.size());
  // Opening format tags are always removed; a closing one only while depth shows an open one, so a
  // stray "</b>" stays in the text.
  int depth = 0;
  for (std::size_t i = 0; i < source.size();) {
    if (format_start_at(source, i)) {
      i += 3;
      ++depth;
    } else if (depth > 0 && format_end_at(source, i)) {
      i += 4;
      --depth;
    } else if (source.substr(i).starts_with(span_start)) {
      const std::size_t close = source.find('>', i + span_start.size());
      // An opening span with no '>' after it is kept: only its '<' is copied here, and the rest
      // follows as plain characters.
      if (close == std::string_view::npos) {
        shown += source[i++];
      } else {
        i = close + 1;
      }
    } else if (source.substr(i).starts_with(span_end)) {
      // A closing span is removed whether or not a span was opened.
      i += span_end.size();
    } else {
      shown += source[i++];
    }
  }
  return shown;
}

std::optional<std::string> media_file(std::string_view path, std::string_view data_dir) {
  if (names_a_drive(path)) return std::nullopt;
  std::string file;
  // A relative path is joined to the data directory with one '/': img\a.png under "/d" gives
  // "/d/img/a.png" once backslashes are turned.
  if (!is_absolute(path)) {
    file = data_dir;
    if (!file.empty() && file.back() != '/') file += '/';
  }
  file += path;
  std::replace(file.begin(), file.end(), '\\', '/');
  if (file.size() >= media_path_limit) return std::nullopt;
  return file;
}

pane_media extract_media(std::string& text, std::string_view data_dir) {
  pane_media media;
  for (std::string& path : move_tags(text, image_tag, media.tags)) {
    std::optional<std::string> file = media_file(path, data_dir);
    // An image whose path does not resolve keeps its raw path, while a sound's is dropped.
    media.images.push_back(file ? std::move(*file) : std::move(path));
  }
  for (const std::string& path : move_tags(text, sound_tag, media.tags)) {
    if (auto file = media_file(path, data_dir)) media.sounds.push_back(std::move(*file));
  }
  return media;
}

std::optional<std::string> first_image(std::string_view media, std::string_view data_dir) {
  const std::size_t open = media.find(image_tag.open);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t path_at = open + image_tag.open.size();
  const std::size_t close = media.find(image_tag.close, path_at);
  if (close == std::string_view::npos) return std::nullopt;
  return media_file(media.substr(path_at, close - path_at), data_dir);
}

std::string display_text(std::string_view stored, std::string_view data_dir, pane_media& media) {
  std::string raw(stored);
  media = extract_media(raw, data_dir);
  std::string shown = strip_markup(raw);
  // The marker depends on the tags alone, whether or not the image's path resolved.
  if (media.tags.find(image_tag.open) != std::string::npos) shown += image_marker;
  return shown;
}

std::string_view cut_at_character(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  // Back to the lead byte of the sequence the limit falls into, then keep
  // that sequence only when it ends within the limit.
  std::size_t lead = end;
  // The walk back passes at most three continuation bytes, the most that follow a lead byte, so a
  // run of stray bytes is not followed further.
  while (lead > 0 && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80 && end - lead < 3)
    --lead;
  // With "a" then a two-byte "é" (C3 A9) and limit 2, lead walks back to 1; 1 + 2 > 2, so only "a"
  // is kept.
  if (lead + sequence_length(static_cast<unsigned char>(text[lead])) > limit) end = lead;
  return text.substr(0, end);
}

std::string pane_text(std::string_view text) {
  std::string expanded;
  expanded.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a "\n" with no "\r" before it gets one, so "a\nb" becomes "a\r\nb" and "a\r\nb" is not
    // doubled.
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) expanded += '\r';
    expanded += text[i];
  }
  std::string_view kept = cut_at_character(expanded, pane_text_limit - 1);
  // A cut between a carriage return and its line feed leaves no lone return.
  if (kept.size() < expanded.size() && kept.ends_with('\r')) kept.remove_suffix(1);
  return std::string(kept);
}

std::string stored_text(std::string_view pane) {
  std::string text;
  text.reserve(pane.size());
  for (std::size_t i = 0; i < pane.size(); ++i) {
    // Each "\r" directly before "\n" is dropped, undoing pane_text; a lone "\r" stays.
    if (pane[i] == '\r' && i + 1 < pane.size() && pane[i + 1] == '\n') continue;
    text += pane[i];
  }
  return text;
}

}  // namespace mnemara
