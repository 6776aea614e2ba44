// mnemara-today: the home screen window with the today item, or with
// --print the item's line once on standard output.
#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "today/host/home_screen.h"
#include "today/host/plugin_library.h"
#include "ui/program_icon.h"

namespace {

constexpr const char* usage = "usage: mnemara-today [--print]\n";

// Needs no display: no QApplication is made.
int print_line(const mnemara::today::plugin_library& plugin) {
  char line[256];
  plugin.item_line(line, sizeof line);
  std::printf("%s\n", line);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const bool print = argc == 2 && std::strcmp(argv[1], "--print") == 0;
  if (argc > 1 && !print) {
    std::fputs(usage, stderr);
    return 2;
  }
  std::string error;
  const auto plugin = mnemara::today::plugin_library::load(error);
  if (!plugin) {
    std::fprintf(stderr, "mnemara-today: cannot load the today item: %s\n", error.c_str());
    return 1;
  }
  if (print) return print_line(*plugin);

  QApplication app(argc, argv);
  QApplication::setWindowIcon(mnemara::program_icon());
  mnemara::today::home_screen window(*plugin);
  window.show();
  return app.exec();
}
