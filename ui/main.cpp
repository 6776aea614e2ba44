// mnemarapad: the learning window.
#include <QApplication>

#include "core/fatal.h"
#include "ui/program_icon.h"
#include "ui/shell.h"

// Sets up the application, then lets the shell start: a code from start() ends the program before
// the event loop runs; otherwise a nonzero loop result outranks the shell's exit code.
int main(int argc, char** argv) {
  mnemara::install_out_of_memory_handler();
  QApplication app(argc, argv);
  QApplication::setApplicationName("mnemarapad");
  QApplication::setDesktopFileName("mnemarapad");
  QApplication::setWindowIcon(mnemara::program_icon());
  mnemara::shell shell;
  if (const std::optional<int> code = shell.start()) return *code;
  const int loop = QApplication::exec();
  return loop != 0 ? loop : shell.exit_code();
}
