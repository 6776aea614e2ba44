#include "today/host/home_screen.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QTimerEvent>
#include <algorithm>
#include <cstdint>

#include "platform/bilingual_text.h"
#include "settings/settings.h"
#include "today/host/text_size.h"

namespace mnemara::today {
namespace {

constexpr bilingual_text options_text{"Options...", "Opcje..."};
constexpr bilingual_text larger_text{"Larger text", "Większy tekst"};
constexpr bilingual_text smaller_text{"Smaller text", "Mniejszy tekst"};

// How often items are asked whether they changed, and how often they are
// redrawn so that the count follows the database and the date.
constexpr int refresh_interval_ms = 2000;
constexpr int repaint_interval_ms = 60000;
// Sizes the menu steps through. Items are CurFont / 100 pixels high (at
// least 20) with a font of 4/3 of that at 96 dpi, so larger text outgrows
// the item; a hand-set CurFont is still taken as it is.
constexpr std::int64_t text_size_step = 200;
constexpr std::int64_t smallest_text_size = 800;
constexpr std::int64_t largest_text_size = 1400;
constexpr int initial_width = 420;

}  // namespace

home_screen::home_screen(const plugin_library& plugin) : plugin_(plugin) {
  setWindowTitle("Mnemara Today");
  item_ = plugin_.initialize_custom_item(&item_record_, this);
  refresh_item();
  resize(initial_width, std::max(item_record_.cyp, 1));
  refresh_timer_.start(refresh_interval_ms, this);
  repaint_timer_.start(repaint_interval_ms, this);
}

bool home_screen::event(QEvent* event) {
  if (event->type() == event_type(TODAYM_GETCOLOR)) {
    auto& request = static_cast<color_request&>(*event);
    if (request.which == TODAYCOLOR_TEXT) request.answer = palette().color(QPalette::WindowText);
    return true;
  }
  if (event->type() == event_type(TODAYM_DRAWWATERMARK)) {
    auto& request = static_cast<watermark_request&>(*event);
    if (request.painter) request.painter->fillRect(request.rect, palette().window());
    return true;
  }
  // Coming to the front is when the user looks: show the current count.
  if (event->type() == QEvent::WindowActivate && item_) item_->update();
  return QWidget::event(event);
}

void home_screen::refresh_item() {
  if (!item_) return;
  refresh_query query(&item_record_);
  QCoreApplication::sendEvent(item_, &query);
  if (query.refresh) {
    lay_out_item();
    item_->update();
  }
}

void home_screen::lay_out_item() {
  if (!item_) return;
  item_->setGeometry(0, 0, width(), item_record_.cyp);
  setMinimumHeight(item_record_.cyp);
}

void home_screen::resizeEvent(QResizeEvent* event) {
  lay_out_item();
  QWidget::resizeEvent(event);
}

void home_screen::timerEvent(QTimerEvent* event) {
  if (event->timerId() == refresh_timer_.timerId()) {
    refresh_item();
  } else if (event->timerId() == repaint_timer_.timerId()) {
    if (item_) item_->update();
  } else {
    QWidget::timerEvent(event);
  }
}

void home_screen::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.addAction(in_language(options_text, system_text_language()), this,
                 [this] { show_options(); });
  menu.addAction(in_language(larger_text, system_text_language()), this,
                 [this] { change_text_size(text_size_step); });
  menu.addAction(in_language(smaller_text, system_text_language()), this,
                 [this] { change_text_size(-text_size_step); });
  menu.exec(event->globalPos());
}

void home_screen::show_options() {
  QDialog dialog(this);
  dialog.setWindowTitle("Mnemara Today");
  plugin_.options_dialog_proc(&dialog, WM_INITDIALOG, 0, 0);
  dialog.exec();
}

void home_screen::change_text_size(std::int64_t step) {
  const std::string file = settings_file_path();
  const std::int64_t size = std::clamp(std::int64_t{stored_text_size(file)} + step,
                                       smallest_text_size, largest_text_size);
  store_text_size(static_cast<std::uint32_t>(size), file);
  refresh_item();
  resize(width(), std::max(height(), item_record_.cyp));
}

}  // namespace mnemara::today
