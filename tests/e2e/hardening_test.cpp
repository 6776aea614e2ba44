// mnemara-syncd against what someone without an account can do to it: a
// flood of silent connections, and a store held write-locked by another
// process; and a database too large for one sync's memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <thread>
#include <vector>

#include "server/account_store.h"
#include "sync/sync_engine.h"
#include "tests/e2e/device_fixture.h"
#include "tests/server/raw_client.h"
#include "tests/server/sample_database.h"

namespace mnemara::e2e {
namespace {

using namespace std::chrono_literals;
using server::testing::raw_client;

// True once the server has closed the connection; takes what it sent.
bool closed_by_server(const raw_client& client) {
  char bytes[16];
  for (;;) {
    const ssize_t got = ::recv(client.socket(), bytes, sizeof bytes, MSG_DONTWAIT);
    if (got == 0) return true;
    if (got < 0) return errno != EAGAIN && errno != EWOULDBLOCK;
  }
}

// 32 silent connections from each of 127.0.0.2 to 127.0.0.5, each opened
// again as soon as the server closes it, until the flood goes away.
class silent_flood {
 public:
  explicit silent_flood(std::uint16_t port) : port_(port) {
    for (int i = 0; i < 128; ++i) sockets_.push_back(open(i));
    thread_ = std::thread([this] { hold(); });
  }
  ~silent_flood() {
    stop_ = true;
    thread_.join();
  }

 private:
  std::unique_ptr<raw_client> open(int i) {
    const std::string source = "127.0.0." + std::to_string(2 + i / 32);
    return std::make_unique<raw_client>(port_, source.c_str());
  }

  void hold() {
    while (!stop_) {
      for (std::size_t i = 0; i < sockets_.size(); ++i)
        if (closed_by_server(*sockets_[i])) sockets_[i] = open(static_cast<int>(i));
      std::this_thread::sleep_for(5ms);
    }
  }

  std::uint16_t port_;
  std::vector<std::unique_ptr<raw_client>> sockets_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class hardening_test : public device_fixture {};

TEST_F(hardening_test, DeviceSyncsWhileSilentConnectionsFloodTheServer) {
  const auto lines_about = [this](const std::string& what) {
    const std::string log = server.log();
    std::size_t count = 0;
    for (std::size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1))
      ++count;
    return count;
  };
  {
    silent_flood flood(server.port());
    std::this_thread::sleep_for(500ms);  // the flood holds every connection it can
    use_device("A", server::testing::sample_database());
    EXPECT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED) << server.log();
  }
  // Hundreds of dropped connections, and not a line each: one summary per
  // address and minute.
  EXPECT_EQ(lines_about("127.0.0.2"), 0u) << server.log();
  server.stop(SIGTERM);
  for (const char* address : {"127.0.0.2:", "127.0.0.3:", "127.0.0.4:", "127.0.0.5:"})
    EXPECT_EQ(lines_about(address), 1u) << address << "\n" << server.log();
}

TEST_F(hardening_test, ChallengeArrivesAtOnceWhileAnotherProcessHoldsTheWriteLock) {
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(server.db_path().c_str(), &holder), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  const auto start = std::chrono::steady_clock::now();
  raw_client probe(server.port());
  // Well before the storage's own wait for its lock (10 s) would end.
  EXPECT_EQ(probe.read(4, 5s).size(), 4u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);

  // A sync goes through: its upload is stored once the lock is gone.
  std::thread release([holder] {
    std::this_thread::sleep_for(4s);
    sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
  });
  use_device("A", server::testing::sample_database());
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED) << server.log();
  release.join();
  sqlite3_close(holder);
  await_versions(1);
  EXPECT_EQ(version_count(), 1) << server.log();
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool measures_memory = false;  // the sanitizer keeps freed memory
#else
constexpr bool measures_memory = true;
#endif

TEST_F(hardening_test, DatabasesOverTheSyncMemoryCapAreRefusedWithinIt) {
  constexpr long cap_kib = 16 * 1024;
  // Thread stacks, SQLite's page cache and the zlib states of the syncs.
  constexpr long overhead_kib = 8 * 1024;
  server.stop(SIGTERM);
  server.start(0, {"--max-sync-memory", "16"});
  use_device("small", server::testing::sample_database());
  ASSERT_EQ(sync(SYNC_AUTO), SYNC_UPLOADED) << server.log();
  await_versions(1);
  const long baseline_kib = peak_memory_kib(server.pid());

  // 60,000 elements with 400 bytes of text: about 40 MiB once held.
  const learning_database big = large_database(60'000, 200);
  use_device("big", big);
  EXPECT_EQ(sync(SYNC_EXPORT_OVERWRITE), SYNC_ERR_BROKEN);
  EXPECT_NE(server.log().find("over the sync memory cap of 16 MiB"), std::string::npos)
      << server.log();
  EXPECT_EQ(version_count(), 1);

  // Stored by other means, it cannot be sent either; the log says why.
  {
    const auto store = server::open_sqlite_store(server.db_path());
    const std::int64_t alice = store->find_account("alice")->id;
    ASSERT_TRUE(store->store_version(alice, big, "test", 1, 1));
  }
  use_device("fresh", new_installation());
  EXPECT_EQ(sync(SYNC_AUTO), SYNC_ERR_BROKEN);
  EXPECT_NE(server.log().find("version 2 of the account does not fit"), std::string::npos)
      << server.log();
  if (measures_memory) {
    EXPECT_LE(peak_memory_kib(server.pid()), baseline_kib + cap_kib + overhead_kib)
        << "baseline " << baseline_kib << " KiB";
  }
}

}  // namespace
}  // namespace mnemara::e2e
