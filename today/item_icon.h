// The item's 16 x 16 icon.
#pragma once

#include <QPixmap>

namespace mnemara::today {

// Needs a running QGuiApplication.
QPixmap item_icon();

}  // namespace mnemara::today
