/*
 * Starts mnemarapad detached, trying the host directory's copy before a PATH lookup.
 */
#include "today/learning_program.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace mnemara::today {
namespace {

constexpr const char* program_name = "mnemarapad";

bool start(const QString& program) {
  // An empty path or non-executable file is refused before startDetached, so an empty
  // findExecutable result fails here.
  return !program.isEmpty() && QFileInfo(program).isExecutable() &&
         QProcess::startDetached(program, {});
}

}  // namespace

bool start_learning_program(const QString& host_dir) {
  return start(host_dir + '/' + program_name) ||
         start(QStandardPaths::findExecutable(program_name));
}

}  // namespace mnemara::today
