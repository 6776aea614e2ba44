#include "today/item_icon.h"

namespace mnemara::today {
namespace {

// A flash card with a tick: the card white on a blue frame, the tick green.
const char* const icon_xpm[] = {
    "16 16 4 1",        "  c None",         ". c #1F4E8C",      "+ c #FFFFFF",
    "@ c #2E9E3E",      "                ", " .............. ", " .++++++++++++. ",
    " .++++++++++++. ", " .+++++++++@@+. ", " .++++++++@@++. ", " .+++++++@@+++. ",
    " .++@@++@@++++. ", " .+++@@@@+++++. ", " .++++@@++++++. ", " .++++++++++++. ",
    " .++++++++++++. ", " .............. ", "                ", "                ",
    "                ",
};

}  // namespace

QPixmap item_icon() { return QPixmap(icon_xpm); }

}  // namespace mnemara::today
