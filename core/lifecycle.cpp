/*
 * Opens and closes the learning database of a data directory. lu_init takes the lockfile, clears
 * the in-memory database, loads elements.bin or elements.xml (choosing by their stamps) and then
 * the queue. It sets db.is_open only when all of that succeeded. On an unreadable database it
 * records the cause, undoes the partial load and releases the lockfile. lu_deinit saves through
 * save_all and, in mode 0, frees memory and shuts the prediction engine.
 */
#include "core/lifecycle.h"

#include <sys/stat.h>

#include <cstdio>

#include "calendar/calendar.h"
#include "core/backups.h"
#include "core/binary_file.h"
#include "core/category_tree.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/error_log.h"
#include "core/files.h"
#include "core/queue.h"
#include "core/xml_file.h"
#include "platform/clock.h"
#include "predict/case_store.h"
#include "predict/prediction.h"

namespace mnemara {
namespace {

// An elements.bin this much older than elements.xml still counts as current.
constexpr std::int32_t stamp_tolerance = 8;

// Overwritten by each lu_init that finds the files unreadable; last_unreadable_database hands out
// a reference to it.
unreadable_database unreadable;

int cannot_read_xml() {
  unreadable = {"elements.xml", {}};
  return lu_unreadable;
}

int cannot_read_either(const bin_refusal& bin) {
  unreadable = {"elements.bin", bin};
  return lu_unreadable;
}

// Runs before loading and again after a failed load, so a half-read file leaves no categories or
// taken items and the element count is zero.
void reset_database() {
  free_taken_list();
  db.insert_cursor = nullptr;
  db.recent_ring.fill(nullptr);
  free_categories();
  db.category_table.reserve(category_table_step);
  db.element_count = 0;
}

// Reads the database files; returns the result of lu_init.
int load_database_files() {
  const std::int32_t tb = file_stamp("elements.bin");
  const std::int32_t tx = file_stamp("elements.xml");
  const std::string bin = data_path("elements.bin");
  const std::string xml = data_path("elements.xml");
  // A stamp of 0 means missing or unreadable, so this branch starts a fresh database holding only
  // the root category.
  if (tb == 0 && tx == 0) {
    db.time_of_start = static_cast<std::uint32_t>(time_now());
    create_root_category();
    db.last_modified = 0;
    return lu_created;
  }
  if (tb == 0) {
    if (load_xml(xml) != 0) return cannot_read_xml();
    db.last_modified = static_cast<std::uint32_t>(tx);
    return lu_opened_from_xml;
  }
  // The file tried first gives the stamp, also when the other one was read.
  bin_refusal refusal;
  // Widened so that subtracting the tolerance cannot overflow. Example: tb = 100 and tx = 107
  // gives 100 >= 99, so the binary file is tried first; with tx = 109, 100 < 101, so the XML file
  // is tried first.
  if (std::int64_t{tb} >= std::int64_t{tx} - stamp_tolerance) {
    // The second load runs only when the first fails, and refusal keeps elements.bin's reason
    // either way.
    if (load_bin(bin, &refusal) != 0 && load_xml(xml) != 0) return cannot_read_either(refusal);
    db.last_modified = static_cast<std::uint32_t>(tb);
  } else {
    if (load_xml(xml) != 0 && load_bin(bin, &refusal) != 0) return cannot_read_either(refusal);
    db.last_modified = static_cast<std::uint32_t>(tx);
  }
  return lu_opened;
}

void close_prediction_engine() {
  if (!ann_initialised()) return;
  optimize_ucases();
  save_ucases();
  shutdown_ann(1);
}

}  // namespace

const unreadable_database& last_unreadable_database() { return unreadable; }

int create_lockfile() {
  std::FILE* lock = fopen_utf8(data_path("lockfile"), "wb");
  if (!lock) return 2;
  std::fclose(lock);
  return 0;
}

void remove_lockfile() { delete_file(data_path("lockfile")); }

std::int32_t file_stamp(const char* name) {
  const std::string path = data_path(name);
  std::FILE* file = fopen_utf8(path, "rb");
  if (!file) return 0;
  struct stat st {};
  const bool known = ::fstat(::fileno(file), &st) == 0;
  std::fclose(file);
  if (!known) return 0;
  // Through local calendar fields, as every time value of the database is.
  const time_value stamp = time_of_local_fields(platform::local_fields_of(st.st_mtime));
  // A failed calendar conversion (-1) is folded into 0, the same value as a missing file.
  return stamp == -1 ? 0 : stamp;
}

int lu_init(const char* path) {
  set_data_dir(path);
  if (create_lockfile() != 0) {
    error_log("INFO: lu_init(): directory (%s) is not accessible.\n", data_dir().c_str());
    return lu_not_accessible;
  }
  reset_database();
  const int result = load_database_files();
  if (result == lu_unreadable) {
    error_log("ERROR: lu_init(): cannot read %s in %s\n", unreadable.file.c_str(),
              data_dir().c_str());
    erase_memory_after_ll();
    reset_database();
    remove_lockfile();
    return result;
  }
  // A loaded file without categories still gets a root category, as a new database does.
  if (category_count() == 0) create_root_category();
  load_queue();
  db.is_open = true;
  return result;
}

int save_all() {
  order_categories();
  save_queue();
  if (save_elements() != 0) return 1;
  save_daily_backup();
  return 0;
}

int lu_deinit(int mode) {
  if (!db.is_open) {
    error_log("WARNING: called lu_deinit(%d) on unitialized database!\n", mode);
    return 1;
  }
  // A failed save returns before anything is freed or the lockfile removed, so the database stays
  // open.
  if (save_all() != 0) return 2;
  if (mode == 0) {
    erase_memory_after_ll();
    close_prediction_engine();
    free_queue();
    free_taken_list();
  }
  remove_lockfile();
  // Any other mode keeps the categories in memory while still releasing the lockfile and marking
  // the database closed.
  if (mode == 0) free_categories();
  db.is_open = false;
  std::fflush(nullptr);
  return 0;
}

}  // namespace mnemara
