/*
 * Implements the device side of the end-to-end tests. The constructor starts the server and points
 * the device clock at real time plus a settable error; the destructor resets that hook, closes the
 * connection and calls shutdown_ann if ann_initialised reports it running. use_device swaps the
 * process-wide database between named devices, parking each one's content in a map until its name
 * is chosen again. The server-side checks open the store directly and read the newest version, and
 * await_versions polls until the server has stored as many versions as expected.
 */
#include "tests/e2e/device_fixture.h"

#include <chrono>
#include <thread>

#include "core/database.h"
#include "platform/clock.h"
#include "predict/case_store.h"
#include "predict/prediction.h"
#include "server/account_store.h"
#include "server/store_location.h"
#include "sync/server_address.h"
#include "sync/sync_engine.h"
#include "sync/transport.h"
#include "tests/server/device_database.h"
#include "tests/server/sample_database.h"

namespace mnemara::e2e {

using server::testing::put_on_device;
using server::testing::take_from_device;

namespace {

std::int64_t real_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

device_fixture::device_fixture(const std::string& db) : server(db) {
  server.start();
  // The device's clock is the real one (the server's), give or take the
  // error a test sets.
  platform::set_clock_hook([this] { return real_now() + clock_error_; });
  lu_nn_init();
}

device_fixture::~device_fixture() {
  // The hook set in the constructor captures `this`, so it is replaced by an empty one before the
  // fixture goes away.
  platform::set_clock_hook({});
  net_close();
  if (ann_initialised()) shutdown_ann(0);
}

void device_fixture::use_device(const std::string& name, const learning_database& content) {
  // Choosing the current device again does nothing: its database stays as it is and `content` is
  // ignored.
  if (name == current_) return;
  // On the very first call current_ is empty, so nothing is parked.
  if (!current_.empty()) parked_[current_] = take_from_device();
  // Each device has a connection of its own.
  net_close();
  const auto parked = parked_.find(name);
  // A device that was parked comes back with what it held; `content` only counts the first time a
  // name is used.
  put_on_device(parked != parked_.end() ? parked->second : content);
  current_ = name;
}

int device_fixture::sync(int mode, const std::string& address) {
  const sync_request request{
      .account = account,
      .server = *parse_server_address(address.empty() ? server.address() : address),
      .wait = {}};
  return netsync_run(request, mode, sync_upload_tag);
}

void device_fixture::review_first_element() {
  element* e = db.element_list;
  e->rp += 1;
  e->gr = 4;
  mark_modified();
}

learning_database device_fixture::device_content() const { return take_from_device(); }

learning_database device_fixture::server_content(const std::string& account) const {
  const auto store = server::open_store(server.db_path());
  const std::int64_t id = store->find_account(account)->id;
  const auto versions = store->versions(id);
  // An account without any version yields an empty database rather than an error.
  if (versions.empty()) return {};
  server::memory_budget budget{std::size_t{1} << 32};
  return *store->load_version(id, versions.back().number, budget);
}

std::int64_t device_fixture::version_count(const std::string& account) const {
  const auto store = server::open_store(server.db_path());
  return static_cast<std::int64_t>(store->versions(store->find_account(account)->id).size());
}

void device_fixture::await_versions(std::int64_t count, const std::string& account) const {
  // Polls every 5 ms for up to 60 s and returns quietly on timeout, so callers still check
  // version_count themselves.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (version_count(account) < count && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

learning_database device_fixture::new_installation() {
  learning_database db;
  // time_of_start lies one day (86400 s) before real time.
  db.time_of_start = static_cast<std::uint32_t>(real_now() - 86400);
  server::stored_category root;
  root.name = "root";
  db.categories = {root};
  db.weights = server::testing::sample_database().weights;
  return db;
}

learning_database large_database(std::size_t count, std::size_t text_size) {
  learning_database db = server::testing::sample_database();
  std::uint32_t state = 12345;
  const auto noise = [&] {
    std::string text(text_size, ' ');
    for (char& c : text) {
      // A linear congruential generator seeded with 12345, so every run yields the same texts;
      // bits 16 and up pick one of 90 characters starting at '!'.
      state = state * 1103515245u + 12345u;
      c = static_cast<char>('!' + (state >> 16) % 90);
    }
    return text;
  };
  for (std::size_t i = 0; i < count; ++i) {
    db.elements.push_back(
        server::testing::sample_element(static_cast<std::uint32_t>(1'400'000'000 + i), noise(),
                                        noise(), static_cast<std::uint16_t>(10 + i % 300)));
  }
  return db;
}

}  // namespace mnemara::e2e
