#include "ui/program_icon.h"

#include <QString>
#include <array>

namespace mnemara {

// The sizes rendered from desktop/icons/mnemara.svg; the SVG itself is not
// used here because Debian's Qt has no SVG icon engine by default.
QIcon program_icon() {
  constexpr std::array sizes{16, 32, 48, 64, 128, 256};
  QIcon icon;
  for (const int size : sizes)
    icon.addFile(QStringLiteral(":/mnemara/icons/mnemara-%1.png").arg(size), QSize(size, size));
  return icon;
}

}  // namespace mnemara
