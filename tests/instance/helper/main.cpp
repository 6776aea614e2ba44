// A stand-in for mnemarapad's start for the hand-over tests: claims the
// channel and says which copy it is; the first copy ends when asked to raise.
#include <QCoreApplication>
#include <cstdio>

#include "ui/single_instance.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  mnemara::single_instance instance;
  if (!instance.claim()) {
    std::puts("second");
    return 0;
  }
  QObject::connect(&instance, &mnemara::single_instance::raise_requested, &app, [] {
    std::puts("raised");
    QCoreApplication::quit();
  });
  std::puts("first");
  std::fflush(stdout);
  return app.exec();
}
