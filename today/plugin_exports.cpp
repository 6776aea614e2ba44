// The plug-in's exports, found by name with dlsym. Everything else in the
// library is hidden.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "today/home_screen_protocol.h"
#include "today/item_line.h"
#include "today/module_state.h"
#include "today/options_dialog.h"
#include "today/today_item.h"

using namespace mnemara::today;

namespace {

// Falls back to the primary screen without a home screen, and to 240 pixels when no screen is
// known.
int screen_width(QWidget* home_screen) {
  QScreen* screen = home_screen ? home_screen->screen() : QGuiApplication::primaryScreen();
  return screen ? screen->size().width() : 240;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) QWidget* InitializeCustomItem(today_list_item* item,
                                                                     QWidget* home_screen) {
  // A missing or disabled item record gets no window; the caller receives null.
  if (item == nullptr || item->fEnabled == 0) return nullptr;
  auto* widget =
      new today_item(home_screen, screen_width(home_screen), module_font_settings().item_height);
  widget->show();
  return widget;
}

__attribute__((visibility("default"))) std::intptr_t CustomItemOptionsDlgProc(
    QDialog* dialog, unsigned message, std::uintptr_t wparam, std::intptr_t lparam) {
  return options_dialog_proc(dialog, message, wparam, lparam);
}

// Copies at most size - 1 bytes, terminates whenever size > 0, and returns the full length: e.g. a
// 30-byte line with size 10 copies 9 bytes and returns 30, so the caller can retry with 31. It may
// wait for the running program's answer.
__attribute__((visibility("default"))) std::size_t today_item_line(char* text, std::size_t size) {
  const std::string line = current_item_line_asking_running_program().text;
  if (text != nullptr && size > 0) {
    const std::size_t copied = std::min(line.size(), size - 1);
    std::memcpy(text, line.data(), copied);
    text[copied] = '\0';
  }
  return line.size();
}

}  // extern "C"
