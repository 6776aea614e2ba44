// How the process ends on a fatal error, for a front end: the out-of-memory
// handler each program installs at its start, and set_fatal_handler, with
// which a command ends on its own line. Re-exported from the core, which the
// front ends reach through session/ only.
#pragma once

#include "core/fatal.h"
