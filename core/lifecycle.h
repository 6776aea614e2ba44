// Opening the learning database from its data directory at start, and
// saving and closing it at the end. A lockfile in the directory marks it as
// open while the program has it.
#pragma once

#include <cstdint>
#include <string>

#include "core/binary_file.h"

namespace mnemara {

// Results of lu_init; callers test only the bit of value 8.
constexpr int lu_opened = 0;           // elements.bin exists (either file may have been read)
constexpr int lu_opened_from_xml = 2;  // there is no elements.bin
constexpr int lu_created = 34;         // neither file existed: a new empty database
constexpr int lu_not_accessible = 8;   // nothing opened
// Database files exist but none can be read: nothing opened, the lockfile
// removed, last_unreadable_database() says which file and why, so that a
// person can be told rather than the program ending without a word.
constexpr int lu_unreadable = 16;

// Opens the database of the data directory.
int lu_init(const char* path);

// What the last lu_init that returned lu_unreadable could not read.
struct unreadable_database {
  std::string file;  // "elements.bin", or "elements.xml" when it stands alone
  bin_refusal bin;   // why elements.bin was refused
};
const unreadable_database& last_unreadable_database();

// Saves everything; mode 0 also frees the database and closes the engine.
// 0 closed; 1 was not open; 2 elements.bin not saved (everything stays).
int lu_deinit(int mode);

// Orders the categories, saves the queue and elements.bin, and today's
// backup when there is none yet (backups.h); non-zero when elements.bin was
// not written.
int save_all();

int create_lockfile();
void remove_lockfile();

// Modification time of a data file as a time value; 0 when it can't be read.
std::int32_t file_stamp(const char* name);

}  // namespace mnemara
