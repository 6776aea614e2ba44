// The program's icon, built into the binaries so that a window shows it
// before anything is installed.
#pragma once

#include <QIcon>

namespace mnemara {

// Every drawn size of the icon; Qt picks the nearest one for the screen's
// scaling. Needs a running QGuiApplication.
QIcon program_icon();

}  // namespace mnemara
