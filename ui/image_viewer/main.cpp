// mnemara-image FILE: the viewer the learning window opens images in.
#include <QApplication>
#include <cstdio>

#include "ui/image_viewer/image_view.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList args = QApplication::arguments();
  if (args.size() != 2) {
    std::fputs("usage: mnemara-image FILE\n", stderr);
    return 2;
  }
  mnemara::image_view view(args[1]);
  view.show();
  return app.exec();
}
