// mnemara-today's window, the stand-in for the handheld's home screen: it
// holds one item from the plug-in, answers its colour and background
// requests, and asks it now and then whether its height changed.
#pragma once

#include <QBasicTimer>
#include <QWidget>
#include <cstdint>

#include "today/home_screen_protocol.h"
#include "today/host/plugin_library.h"

namespace mnemara::today {

class home_screen : public QWidget {
 public:
  explicit home_screen(const plugin_library& plugin);

 protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void refresh_item();
  void lay_out_item();
  void show_options();
  void change_text_size(std::int64_t step);

  const plugin_library& plugin_;
  today_list_item item_record_;
  QWidget* item_ = nullptr;
  QBasicTimer refresh_timer_;
  QBasicTimer repaint_timer_;
};

}  // namespace mnemara::today
