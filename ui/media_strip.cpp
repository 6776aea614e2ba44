/*
 * Draws the strip below a review pane's text: an optional play button at the top left, then the
 * pictures stacked under it, each followed by a gap. picture_sizes caps each picture's width at
 * the strip width less both side margins and keeps its aspect ratio. natural_height adds those
 * heights and gaps to the mark's height. paintEvent shrinks every picture by one factor when the
 * widget is shorter than that.
 */
#include "ui/media_strip.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <cmath>

#include "ui/window_texts.h"

namespace mnemara {
namespace {

constexpr int gap = 4;

}  // namespace

media_strip::media_strip(text_language language, QWidget* parent)
    : QWidget(parent), mark_(new QToolButton(this)) {
  mark_->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
  mark_->setAutoRaise(true);
  // The keys stay with the review: R plays again.
  mark_->setFocusPolicy(Qt::NoFocus);
  mark_->setToolTip(QString::fromUtf8(in_language(window_text::play_again, language)));
  mark_->hide();
  connect(mark_, &QToolButton::clicked, this, &media_strip::replay_clicked);
}

void media_strip::set_content(bool sound_mark, std::vector<QImage> pictures) {
  pictures_ = std::move(pictures);
  mark_->setVisible(sound_mark);
  update();
}

void media_strip::set_side_margin(int margin) {
  side_margin_ = margin;
  // The mark sits at the left margin, in line with the pictures.
  mark_->move(margin, 0);
  update();
}

bool media_strip::empty() const { return pictures_.empty() && mark_->isHidden(); }

int media_strip::mark_height() const {
  // A hidden mark takes no height, so the pictures start at the top.
  return mark_->isHidden() ? 0 : mark_->sizeHint().height() + gap;
}

// Each picture at its logical size, or as wide as the strip allows.
std::vector<QSizeF> media_strip::picture_sizes(int strip_width) const {
  // At least 1, so a strip narrower than its margins still gives finite sizes.
  const qreal room = std::max(1, strip_width - 2 * side_margin_);
  std::vector<QSizeF> sizes;
  for (const QImage& picture : pictures_) {
    QSizeF size = picture.deviceIndependentSize();
    // For example, an 800 by 600 picture in 400 of room becomes 400 by 300.
    if (size.width() > room) size = QSizeF(room, size.height() * room / size.width());
    sizes.push_back(size);
  }
  return sizes;
}

int media_strip::natural_height(int strip_width) const {
  if (empty()) return 0;
  qreal height = mark_height();
  for (const QSizeF& size : picture_sizes(strip_width)) height += size.height() + gap;
  return static_cast<int>(std::ceil(height));
}

void media_strip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Base));
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const std::vector<QSizeF> sizes = picture_sizes(width());
  const qreal wanted = natural_height(width()) - mark_height();
  const qreal room = height() - mark_height();
  // Less room than the pictures want: all of them shrink alike.
  const qreal scale = wanted > room && wanted > 0 ? std::max<qreal>(0, room) / wanted : 1;
  qreal y = mark_height();
  for (std::size_t i = 0; i < pictures_.size(); ++i) {
    const QRectF target(side_margin_, y, sizes[i].width() * scale, sizes[i].height() * scale);
    painter.drawImage(target, pictures_[i]);
    y += (sizes[i].height() + gap) * scale;
  }
}

void media_strip::mouseDoubleClickEvent(QMouseEvent* event) {
  // Accepted, so the double click is not passed on to the parent.
  event->accept();
  emit double_clicked();
}

}  // namespace mnemara
