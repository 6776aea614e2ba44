#include "ui/review_pane.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "ui/media_strip.h"
#include "ui/picture_cache.h"
#include "ui/review_button.h"
#include "ui/window_texts.h"

namespace mnemara {
namespace {

const QColor edit_frame_colour(0xD0, 0x60, 0x00);
// The edit frame's width and the gap to the focus frame inside it.
constexpr int edit_frame_room = 3;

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
  if (hasFocus()) {
    QPen pen(palette().color(QPalette::Highlight));
    pen.setWidth(2);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(frame);
  }
  // The text is on screen: now its pictures may take a core.
  if (pictures_ && !pictures_settled()) pictures_->start_reading();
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
