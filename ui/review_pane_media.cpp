// The review pane's pictures and play mark, and the marker for a picture it
// cannot show.
#include "ui/review_pane.h"

#include <QHelpEvent>
#include <QTextCursor>
#include <QToolTip>
#include <QtMath>
#include <algorithm>

#include "session/markup.h"
#include "ui/media_strip.h"
#include "ui/picture_cache.h"
#include "ui/window_texts.h"

namespace mnemara {
namespace {

// Maps a problem to the text that explains it; `none` gives null, which `read_pictures` turns into
// an empty problem so that the picture counts as shown.
const bilingual_text* problem_text(picture_problem problem) {
  switch (problem) {
    case picture_problem::not_found:
      return &window_text::picture_not_found;
    case picture_problem::unreadable:
      return &window_text::picture_unreadable;
    case picture_problem::too_large:
      return &window_text::picture_too_large;
    case picture_problem::none:
      break;
  }
  return nullptr;
}

}  // namespace

void review_pane::set_picture_cache(picture_cache* cache) {
  pictures_ = cache;
  // Every file the cache announces reaches `picture_decoded`, which ignores files that are not in
  // this pane's slots.
  connect(cache, &picture_cache::decoded, this, &review_pane::picture_decoded);
}

// The review screen lays the window out after each change of what it shows;
// only a picture that arrives later asks for a layout of its own.
void review_pane::clear_media() {
  slots_.clear();
  sounds_.clear();
  marker_wanted_ = false;
  // Back to -1, so that the next display text can take a marker of its own and the tooltip stops
  // looking for the old one.
  marker_at_ = -1;
  problems_.clear();
  strip_->set_content(false, {});
}

void review_pane::set_media(const std::vector<std::string>& pictures,
                            std::vector<std::string> sounds, bool with_marker) {
  // Every slot starts unsettled; those the cache already holds at this width settle at once in
  // `read_pictures`.
  slots_.clear();
  for (const std::string& file : pictures)
    slots_.push_back(
        {.file = QString::fromStdString(file), .image = {}, .settled = false, .problem = {}});
  sounds_ = std::move(sounds);
  marker_wanted_ = with_marker;
  read_pictures(width());
}

int review_pane::picture_width(int pane_width) const {
  // For example, a pane 300 wide with a frame of 1 and a document margin of 4.5 gives 300 - 2 - 10
  // = 288; the width never falls below 1.
  return std::max(1, pane_width - 2 * frameWidth() - 2 * qCeil(document()->documentMargin()));
}

// From the cache at this width; a picture still being read keeps the image
// it had at another width meanwhile.
void review_pane::read_pictures(int pane_width) {
  std::vector<QImage> shown;
  for (picture_slot& slot : slots_) {
    const picture_request request{slot.file, picture_width(pane_width), devicePixelRatioF()};
    const std::optional<decoded_picture> found =
        pictures_ ? pictures_->find(request) : std::nullopt;
    // A cache miss leaves the slot's earlier image and problem untouched, so it stays unsettled
    // until `decoded` names its file.
    slot.settled = found.has_value();
    if (found) {
      slot.image = found->image;
      const bilingual_text* problem = problem_text(found->problem);
      slot.problem =
          problem ? QString::fromUtf8(in_language(*problem, language_)) + ' ' + slot.file : "";
    }
    // Only pictures with no problem and a non-null image go into the strip.
    if (slot.problem.isEmpty() && !slot.image.isNull()) shown.push_back(slot.image);
  }
  strip_->set_side_margin(qCeil(document()->documentMargin()));
  strip_->set_content(!sounds_.empty(), std::move(shown));
  place_strip();
  show_marker();
}

void review_pane::picture_decoded(const QString& file) {
  const bool ours = std::any_of(slots_.begin(), slots_.end(),
                                [&](const picture_slot& slot) { return slot.file == file; });
  if (!ours) return;
  read_pictures(width());
  emit media_changed();
}

bool review_pane::pictures_settled() const {
  return std::all_of(slots_.begin(), slots_.end(),
                     [](const picture_slot& slot) { return slot.settled; });
}

void review_pane::show_marker() {
  QStringList reasons;
  for (const picture_slot& slot : slots_) {
    if (!slot.problem.isEmpty()) reasons << slot.problem;
  }
  problems_ = reasons.join('\n');
  // `problems_` is refreshed on every call, but the marker is inserted only once: a second failing
  // picture only lengthens its tooltip.
  if (!marker_wanted_ || reasons.isEmpty() || marker_at_ >= 0) return;
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  marker_at_ = end.position();
  end.insertText(
      QString::fromUtf8(image_marker.data(), static_cast<qsizetype>(image_marker.size())));
}

int review_pane::media_height(int pane_width) {
  if (slots_.empty() && sounds_.empty()) return 0;
  // A width other than the pane's own reads the pictures at that width first, so the natural
  // height counts the sizes the layout is about to give.
  if (pane_width != width()) read_pictures(pane_width);
  return strip_->natural_height(pane_width - 2 * frameWidth());
}

void review_pane::set_media_room(int height) {
  if (height == media_room_) return;
  media_room_ = height;
  // The bottom viewport margin keeps the text clear of the strip drawn in that room.
  setViewportMargins(0, 0, 0, height);
  place_strip();
}

void review_pane::place_strip() {
  const int frame = frameWidth();
  strip_->setGeometry(frame, height() - frame - media_room_, width() - 2 * frame, media_room_);
  // With no room given, or nothing to show, the strip stays hidden.
  strip_->setVisible(media_room_ > 0 && !strip_->empty());
}

void review_pane::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  place_strip();
}

bool review_pane::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip || marker_at_ < 0)
    return QPlainTextEdit::viewportEvent(event);
  const auto* help = static_cast<QHelpEvent*>(event);
  // `cursorForPosition` gives the nearest text position, so a point anywhere past the end of the
  // text also shows the reasons; every tooltip event is taken here, either way.
  if (cursorForPosition(help->pos()).position() >= marker_at_)
    QToolTip::showText(help->globalPos(), problems_, viewport());
  else
    QToolTip::hideText();
  return true;
}

}  // namespace mnemara
