/*
 * Puts process-wide database and engine state into known conditions around each test.
 * reset_database frees the elements, queue, taken list and categories, then replaces db with a
 * default state. database_fixture runs it on both sides of a test, adds the root category, points
 * the data directory at a temporary one and collects log messages. engine_fixture also starts the
 * prediction engine and seeds the random generator. set_today and start_ahead place
 * db.time_of_start around a fixed local noon so that day numbers are predictable.
 */
#include "tests/support/database_fixture.h"

#include "core/category_tree.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/error_log.h"
#include "core/queue.h"
#include "core/random.h"
#include "predict/prediction.h"

namespace mnemara::testing {

void reset_database() {
  // The structures are freed before the fresh state is assigned, which no longer holds pointers to
  // them.
  erase_memory_after_ll();
  free_queue();
  free_taken_list();
  free_categories();
  db = database_state{};
}

database_fixture::database_fixture() {
  reset_database();
  create_root_category();
  db.categories_ordered = true;
  set_data_dir(dir.path().c_str());
  // The mirror captures this fixture, so the destructor removes it before the fixture's members
  // are destroyed.
  set_log_mirror([this](std::string_view message) { log.emplace_back(message); });
}

database_fixture::~database_fixture() {
  set_log_mirror({});
  reset_database();
}

element* database_fixture::add_element(std::uint16_t day, std::uint16_t ctgr,
                                       const std::string& q) {
  auto* e = new element{};
  e->tm_t_rpt = day;
  e->ctgr = ctgr;
  e->q = q;
  insert_element(e);
  ++db.element_count;
  return e;
}

std::vector<int> database_fixture::list_days() const {
  std::vector<int> days;
  // Walks the linked list from its head, so the days come out in list order, not sorted.
  for (const element* e = db.element_list; e; e = e->next) days.push_back(e->tm_t_rpt);
  return days;
}

std::string database_fixture::log_text() const {
  std::string all;
  for (const std::string& message : log) all += message;
  return all;
}

}  // namespace mnemara::testing

namespace mnemara::testing {

engine_fixture::engine_fixture() {
  lu_nn_init();
  seed_random_below(1);
}

engine_fixture::~engine_fixture() { shutdown_ann(0); }

void engine_fixture::set_today(std::uint16_t day) {
  clock.set_local(2007, 1, 10, 12, 0, 0);
  db.time_of_start = static_cast<std::uint32_t>(clock.now());
  // The start is pinned to the same local noon, and now is moved day whole days past it: day 3
  // lies 259,200 seconds after the start.
  clock.set_utc(clock.now() + std::int64_t{day} * 86400);
}

void engine_fixture::start_ahead(int days) {
  clock.set_local(2007, 1, 10, 12, 0, 0);
  // Now stays at noon while the start moves ahead, so now lies before the start.
  db.time_of_start = static_cast<std::uint32_t>(clock.now() + std::int64_t{days} * 86400);
}

}  // namespace mnemara::testing
