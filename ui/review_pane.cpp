#include "ui/review_pane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextCursor>
#include <QToolTip>
#include <QtMath>
#include <algorithm>

#include "session/markup.h"
#include "ui/media_strip.h"
#include "ui/picture_cache.h"

#include "ui/review_button.h"
#include "ui/window_texts.h"

namespace mnemara {
namespace {

const QColor edit_frame_colour(0xD0, 0x60, 0x00);
// The edit frame's width and the gap to the focus frame inside it.
constexpr int edit_frame_room = 3;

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

review_pane::review_pane(text_language language, QWidget* parent)
    : QPlainTextEdit(parent), language_(language), strip_(new media_strip(language, this)) {
  strip_->hide();
  connect(strip_, &media_strip::replay_clicked, this, &review_pane::replay_requested);
  connect(strip_, &media_strip::double_clicked, this, &review_pane::double_clicked);
  hold_.setSingleShot(true);
  hold_.setInterval(review_button::long_press_ms);
  connect(&hold_, &QTimer::timeout, this, [this] {
    held_ = true;
    show_menu(pressed_at_);
  });
}

void review_pane::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Escape) {
    event->accept();
    emit escape_pressed();
    return;
  }
  if (isReadOnly()) {
    const bool review_key = key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter ||
                            key == Qt::Key_Delete || key == Qt::Key_Insert ||
                            (key >= Qt::Key_0 && key <= Qt::Key_5);
    if (review_key) {
      event->ignore();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

// Tab never goes into the text: the review screen says where the focus goes.
bool review_pane::focusNextPrevChild(bool next) {
  if (!next) return QPlainTextEdit::focusNextPrevChild(next);
  emit tab_pressed();
  return true;
}

void review_pane::set_edit_mode(bool on) {
  if (on == edit_mode_) return;
  edit_mode_ = on;
  // The text keeps clear of both frames.
  const qreal margin = document()->documentMargin();
  document()->setDocumentMargin(on ? margin + edit_frame_room : margin - edit_frame_room);
  viewport()->update();
}

void review_pane::paintEvent(QPaintEvent* event) {
  QPlainTextEdit::paintEvent(event);
  QPainter painter(viewport());
  QRect frame = viewport()->rect().adjusted(1, 1, -1, -1);
  if (edit_mode_) {
    // Dashed as well as coloured, so that it shows on any category colour
    // and to anyone who does not tell the colours apart.
    QPen pen(edit_frame_colour, 2, Qt::DashLine, Qt::FlatCap, Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(frame);
    frame.adjust(edit_frame_room, edit_frame_room, -edit_frame_room, -edit_frame_room);
  }
  if (!hasFocus()) return;
  QPen pen(palette().color(QPalette::Highlight));
  pen.setWidth(2);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  painter.drawRect(frame);
}

void review_pane::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  viewport()->update();
  emit focus_changed(true);
}

void review_pane::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  viewport()->update();
  // A context menu of its own takes the focus only for a moment.
  if (event->reason() != Qt::PopupFocusReason) emit focus_changed(false);
}

void review_pane::mousePressEvent(QMouseEvent* event) {
  held_ = false;
  if (event->button() == Qt::LeftButton) {
    pressed_at_ = event->position().toPoint();
    hold_.start();
  }
  QPlainTextEdit::mousePressEvent(event);
}

void review_pane::mouseMoveEvent(QMouseEvent* event) {
  // Selecting text is not holding still.
  if ((event->position().toPoint() - pressed_at_).manhattanLength() >
      QApplication::startDragDistance())
    hold_.stop();
  QPlainTextEdit::mouseMoveEvent(event);
}

void review_pane::mouseReleaseEvent(QMouseEvent* event) {
  hold_.stop();
  // The press that opened the menu is not passed on.
  if (held_) {
    held_ = false;
    event->accept();
    return;
  }
  QPlainTextEdit::mouseReleaseEvent(event);
}

void review_pane::mouseDoubleClickEvent(QMouseEvent* event) {
  hold_.stop();
  emit double_clicked();
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

void review_pane::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  show_menu(event->pos());
}

void review_pane::show_menu(const QPoint& at) {
  const auto label = [this](const bilingual_text& t) {
    return QString::fromUtf8(in_language(t, language_));
  };
  const bool selected = textCursor().hasSelection();
  const bool editable = !isReadOnly();
  QMenu menu(this);
  menu.addAction(label(window_text::cut), this, &QPlainTextEdit::cut)
      ->setEnabled(editable && selected);
  menu.addAction(label(window_text::copy), this, &QPlainTextEdit::copy)->setEnabled(selected);
  menu.addAction(label(window_text::paste), this, &QPlainTextEdit::paste)
      ->setEnabled(editable && canPaste());
  menu.addSeparator();
  menu.addAction(label(window_text::undo), this, &QPlainTextEdit::undo)
      ->setEnabled(editable && document()->isUndoAvailable());
  if (delete_offered_ && delete_offered_()) {
    menu.addSeparator();
    menu.addAction(label(window_text::delete_this_item), this, &review_pane::delete_item_chosen);
  }
  // Bottom-aligned at the point, as a finger would not cover it.
  const QPoint global = viewport()->mapToGlobal(at);
  menu.exec(global - QPoint(0, menu.sizeHint().height()));
}

}  // namespace mnemara

namespace mnemara {

// --- Pictures and sounds -------------------------------------------------------

void review_pane::set_picture_cache(picture_cache* cache) {
  pictures_ = cache;
  connect(cache, &picture_cache::decoded, this, &review_pane::picture_decoded);
}

// The review screen lays the window out after each change of what it shows;
// only a picture that arrives later asks for a layout of its own.
void review_pane::clear_media() {
  slots_.clear();
  sounds_.clear();
  marker_wanted_ = false;
  marker_at_ = -1;
  problems_.clear();
  strip_->set_content(false, {});
}

void review_pane::set_media(const std::vector<std::string>& pictures,
                            std::vector<std::string> sounds, bool with_marker) {
  slots_.clear();
  for (const std::string& file : pictures)
    slots_.push_back(
        {.file = QString::fromStdString(file), .image = {}, .settled = false, .problem = {}});
  sounds_ = std::move(sounds);
  marker_wanted_ = with_marker;
  read_pictures(width());
}

int review_pane::picture_width(int pane_width) const {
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
    slot.settled = found.has_value();
    if (found) {
      slot.image = found->image;
      const bilingual_text* problem = problem_text(found->problem);
      slot.problem =
          problem ? QString::fromUtf8(in_language(*problem, language_)) + ' ' + slot.file : "";
    }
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
  if (!marker_wanted_ || reasons.isEmpty() || marker_at_ >= 0) return;
  QTextCursor end(document());
  end.movePosition(QTextCursor::End);
  marker_at_ = end.position();
  end.insertText(
      QString::fromUtf8(image_marker.data(), static_cast<qsizetype>(image_marker.size())));
}

int review_pane::media_height(int pane_width) {
  if (slots_.empty() && sounds_.empty()) return 0;
  if (pane_width != width()) read_pictures(pane_width);
  return strip_->natural_height(pane_width - 2 * frameWidth());
}

void review_pane::set_media_room(int height) {
  if (height == media_room_) return;
  media_room_ = height;
  setViewportMargins(0, 0, 0, height);
  place_strip();
}

void review_pane::place_strip() {
  const int frame = frameWidth();
  strip_->setGeometry(frame, height() - frame - media_room_, width() - 2 * frame, media_room_);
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
  if (cursorForPosition(help->pos()).position() >= marker_at_)
    QToolTip::showText(help->globalPos(), problems_, viewport());
  else
    QToolTip::hideText();
  return true;
}

}  // namespace mnemara
