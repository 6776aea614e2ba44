// How a review pane looks: its font from the settings, its colours from
// the item's category, and the height its text takes as the pane wraps it.
#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <cstdint>
#include <string>

#include "ui/layout.h"

namespace mnemara {

// The settings' font of a pane: ClearType 1 or 0 (2 keeps the desktop's
// rendering), a height in pixels (0 the system font's), a face (empty the
// system font's).
QFont pane_font(std::uint32_t cleartype, std::int32_t size, const std::string& face);

// The heights a pane needs for its text at the given width: the lines as the
// pane wraps them.
pane_measure measure(const QPlainTextEdit* pane, int pane_width);

// The category's colours where it sets them, else the desktop theme's.
void paint_pane(QPlainTextEdit* pane, std::uint32_t background, std::uint32_t text);

}  // namespace mnemara
