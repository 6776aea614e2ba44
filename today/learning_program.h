// Starting the learning program when the item is clicked.
#pragma once

#include <QString>

namespace mnemara::today {

// Starts mnemarapad, detached and without arguments: the one in host_dir
// first, then the one on PATH. False when neither starts; nothing is shown
// then.
bool start_learning_program(const QString& host_dir);

}  // namespace mnemara::today
