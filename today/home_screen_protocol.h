// What the home screen (mnemara-today) and a today item plug-in exchange.
// The plug-in is loaded with dlopen and found by its exported names; the
// messages between the two windows are Qt events with the numbers the
// handheld's home screen gives them.
#pragma once

#include <QColor>
#include <QEvent>
#include <QRect>
#include <cstdint>

class QDialog;
class QPainter;
class QWidget;

namespace mnemara::today {

// The fields of the home screen's record of an item that the item uses.
struct today_list_item {
  int fEnabled = 1;  // 0: the user switched the item off
  int cyp = 0;       // the item's height in pixels
};

// Item to home screen.
constexpr int TODAYM_GETCOLOR = 1124;
constexpr int TODAYM_DRAWWATERMARK = 1125;
// Home screen to item.
constexpr int WM_TODAYCUSTOM_CLEARCACHE = 1266;
constexpr int WM_TODAYCUSTOM_QUERYREFRESHCACHE = 1267;

constexpr std::uint32_t TODAYCOLOR_TEXT = 0x10000004;

// The home screen keeps its text size in hundredths of a point in its own
// group of the settings file; items read it.
inline constexpr const char* cur_font_key = "mnemara-today/CurFont";
constexpr std::uint32_t default_cur_font = 1000;
// Values outside 1 to 100 points are not a text size.
constexpr std::uint32_t min_cur_font = 100;
constexpr std::uint32_t max_cur_font = 10000;

// Options dialog messages and the OK command.
constexpr unsigned WM_INITDIALOG = 0x0110;
constexpr unsigned WM_COMMAND = 0x0111;
constexpr std::uintptr_t IDOK = 1;

constexpr QEvent::Type event_type(int message) { return static_cast<QEvent::Type>(message); }

// The item asks for one of the home screen's colours.
struct color_request : QEvent {
  explicit color_request(std::uint32_t which) : QEvent(event_type(TODAYM_GETCOLOR)), which(which) {}
  std::uint32_t which;
  QColor answer;  // invalid when not answered
};

// The item asks the home screen to draw its background under rect of window.
struct watermark_request : QEvent {
  watermark_request(QPainter* painter, QRect rect, QWidget* window)
      : QEvent(event_type(TODAYM_DRAWWATERMARK)), painter(painter), rect(rect), window(window) {}
  QPainter* painter;
  QRect rect;
  QWidget* window;
};

// The home screen asks whether the item needs to be laid out again.
struct refresh_query : QEvent {
  explicit refresh_query(today_list_item* item)
      : QEvent(event_type(WM_TODAYCUSTOM_QUERYREFRESHCACHE)), item(item) {}
  today_list_item* item;
  bool refresh = false;  // the item's answer: cyp changed
};

// The exports, looked up by name.
using initialize_custom_item_fn = QWidget* (*)(today_list_item* item, QWidget* home_screen);
using options_dialog_proc_fn = std::intptr_t (*)(QDialog* dialog, unsigned message,
                                                 std::uintptr_t wparam, std::intptr_t lparam);
// The item's line, for a status bar: copies at most size - 1 bytes and a
// terminator into text; returns the length of the whole line.
using item_line_fn = std::size_t (*)(char* text, std::size_t size);

inline constexpr const char* initialize_custom_item_name = "InitializeCustomItem";
inline constexpr const char* options_dialog_proc_name = "CustomItemOptionsDlgProc";
inline constexpr const char* item_line_name = "today_item_line";

}  // namespace mnemara::today
