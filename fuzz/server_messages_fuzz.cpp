// Any bytes as what a device sends to the server: the login, sync headers,
// summaries, upload answers and weights. The connection must end cleanly,
// never crash, hang or overrun, and leave the account's stored version whole
// or replaced by a whole new one.
//
// The account "fuzz" has the key "key"; the challenge is 01 02 03 04 and the
// server's clock 1,700,000,000, so that seeds can log in and sync. Its
// stored version: categories [root], elements 1000 ("q1", "a1") and 2000
// ("q2", "a2") with tm_t_rpt = stm_t_rpt = 5, ivl 3, rp 1, gr 4, and the
// queue entry ("nq", "na") in category 0; start 1,300,000,000; weights of
// zero bytes; no user case. tools/make_server_corpus.py writes the seeds.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <tuple>

#include "server/connection.h"
#include "server/server_log.h"
#include "sync/transport.h"

namespace {

using namespace mnemara::server;

learning_database stored_version() {
  learning_database db;
  db.time_of_start = 1'300'000'000;
  db.last_modified = 1'600'000'000;
  db.categories.emplace_back().name = "root";
  for (const auto& [id, q, a] : {std::tuple{1000u, "q1", "a1"}, std::tuple{2000u, "q2", "a2"}}) {
    stored_element& e = db.elements.emplace_back();
    e.id = id;
    e.q = q;
    e.a = a;
    e.fields.tm_t_rpt = e.fields.stm_t_rpt = 5;
    e.fields.ivl = 3;
    e.fields.rp = 1;
    e.fields.gr = 4;
  }
  db.queue.push_back({0, "nq", "na"});
  return db;
}

// Brings the store back to the prepared state: with every table empty the
// row ids start at 1 again, as in a new store, which would cost its schema
// and its prepared statements.
void prepare(account_store& store) {
  for (const std::string& name : store.account_names()) store.remove_account(name);
  store.add_account("fuzz", "key");
  store.store_version(store.find_account("fuzz")->id, stored_version(), "seed", 0, 1);
}

// Lends the connection a store that outlives it, so the stored versions can
// be checked afterwards, and notes whether anything was written to it.
class borrowed_store final : public account_store {
 public:
  borrowed_store(account_store& store, bool& written) : store_(store), written_(written) {}
  bool add_account(std::string_view name, std::string_view key) override {
    written_ = true;
    return store_.add_account(name, key);
  }
  bool remove_account(std::string_view name) override {
    written_ = true;
    return store_.remove_account(name);
  }
  bool set_key(std::string_view name, std::string_view key) override {
    written_ = true;
    return store_.set_key(name, key);
  }
  std::vector<std::string> account_names() override { return store_.account_names(); }
  std::optional<account> find_account(std::string_view name) override {
    return store_.find_account(name);
  }
  std::vector<version_info> versions(std::int64_t id) override { return store_.versions(id); }
  std::optional<version_summary> load_summary(std::int64_t id, std::int64_t number,
                                              memory_budget& budget) override {
    return store_.load_summary(id, number, budget);
  }
  std::optional<learning_database> load_version(std::int64_t id, std::int64_t number,
                                                memory_budget& budget) override {
    return store_.load_version(id, number, budget);
  }
  std::optional<std::int64_t> store_version(std::int64_t id, const learning_database& db,
                                            std::string_view origin, std::int64_t replaces,
                                            std::int64_t stored_at) override {
    written_ = true;
    return store_.store_version(id, db, origin, replaces, stored_at);
  }
  std::optional<std::int64_t> restore_version(std::int64_t id, std::optional<std::int64_t> number,
                                              std::int64_t stored_at) override {
    written_ = true;
    return store_.restore_version(id, number, stored_at);
  }

 private:
  account_store& store_;
  bool& written_;
};

// A stored version is one a device can take: categories present, every
// item in one of them.
void check_current_version(account_store& store) {
  const std::int64_t id = store.find_account("fuzz")->id;
  const std::vector<version_info> versions = store.versions(id);
  // The prepared version stays; a connection may sync, and store, more
  // than once.
  if (versions.empty()) std::abort();
  memory_budget budget{std::size_t{1} << 30};
  const std::optional<learning_database> db =
      store.load_version(id, versions.back().number, budget);
  if (!db || db->categories.empty()) std::abort();
  for (const stored_element& e : db->elements)
    if (e.fields.ctgr >= db->categories.size()) std::abort();
  for (const stored_queue_entry& q : db->queue)
    if (q.ctgr >= db->categories.size()) std::abort();
}

// The device's end of a socket pair: one thread feeds the input and then
// ends the sending side, another drains what the server sends. The two
// threads live as long as the process (made once, never joined): starting
// threads for every input cost more than the rest of the run.
class device_threads {
 public:
  device_threads() {
    std::thread([this] { work(&device_threads::feed); }).detach();
    std::thread([this] { work(&device_threads::drain); }).detach();
  }

  // Plays one input to the device's end of a connection.
  void start(int device, const std::uint8_t* data, std::size_t size) {
    const std::lock_guard lock(mutex_);
    device_ = device;
    data_ = data;
    size_ = size;
    pending_ = 2;
    ++round_;
    changed_.notify_all();
  }

  // Waits until the input was fed and the server's side was drained.
  void finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return pending_ == 0; });
  }

 private:
  void work(void (device_threads::*job)()) {
    std::uint64_t done = 0;
    for (;;) {
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return round_ != done; });
        done = round_;
      }
      (this->*job)();
      const std::lock_guard lock(mutex_);
      --pending_;
      changed_.notify_all();
    }
  }

  void feed() {
    for (std::size_t at = 0; at < size_;) {
      const ssize_t sent = ::send(device_, data_ + at, size_ - at, MSG_NOSIGNAL);
      if (sent <= 0) break;
      at += static_cast<std::size_t>(sent);
    }
    ::shutdown(device_, SHUT_WR);
  }

  void drain() {
    char buffer[65536];
    while (::recv(device_, buffer, sizeof buffer, 0) > 0) {
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t round_ = 0;
  int pending_ = 0;
  int device_ = -1;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

class fake_device {
 public:
  fake_device(const std::uint8_t* data, std::size_t size) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    device_ = pair[0];
    server_ = pair[1];
    ::fcntl(server_, F_SETFL, O_NONBLOCK);
    threads().start(device_, data, size);
  }
  ~fake_device() {
    ::shutdown(server_, SHUT_RDWR);
    threads().finish();
    ::close(server_);
    ::close(device_);
  }
  int server_socket() const { return server_; }

 private:
  static device_threads& threads() {
    // Never destroyed: the threads wait on it until the process ends.
    static device_threads* const shared = new device_threads;
    return *shared;
  }

  int device_ = -1;
  int server_ = -1;
};

void quiet_and_quick() {
  static const bool done = [] {
    set_server_log_sink([](std::string_view) {});
    mnemara::transport_timing timing;
    timing.idle_limit_ms = 200;
    timing.wait_slice_ms = 10;
    timing.wait_limit_ms = 50;
    mnemara::set_transport_timing(timing);
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  quiet_and_quick();
  // A store nothing was written to is as prepared, and is kept for the next
  // input: preparing it costs more than most connections.
  static const std::unique_ptr<account_store> store = open_sqlite_store(":memory:");
  static bool written = true;
  if (written) prepare(*store);
  written = false;
  server_context context;
  context.limits.login_grace = std::chrono::milliseconds(200);
  context.limits.idle = std::chrono::milliseconds(200);
  context.limits.memory_cap = std::size_t{16} << 20;
  context.now = [] { return std::int64_t{1'700'000'000}; };
  context.challenge = [] { return challenge_bytes{1, 2, 3, 4}; };
  context.open_store = [] { return std::make_unique<borrowed_store>(*store, written); };
  {
    fake_device device(data, size);
    serve_connection(device.server_socket(), "fuzz", context);
  }
  if (written) check_current_version(*store);
  return 0;
}
