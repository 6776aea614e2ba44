#include "session/server_entry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "sync/server_address.h"

namespace mnemara {
namespace {

// Typed fields to the kept value, and that value read back by the rule the
// sync run uses gives the same server.
TEST(server_entry, TypedFieldsAreCheckedAndKeptAsTheSyncRunReadsThem) {
  struct row {
    const char* host;
    std::uint16_t port;
    const char* kept;  // null: refused
  };
  const row rows[] = {
      {"sync.example.org", 1112, "sync.example.org:1112"},
      {"  sync.example.org\t", 112, "sync.example.org:112"},
      {"127.0.0.1", 5000, "127.0.0.1:5000"},
      {"::1", 1112, "[::1]:1112"},
      {"fe80::1%eth0", 80, "[fe80::1%eth0]:80"},
      {"żółw.example", 112, "żółw.example:112"},
      {"", 112, nullptr},
      {"   ", 112, nullptr},
      {"sync.example.org", 0, nullptr},
      {"sync example.org", 112, nullptr},
      {"sync.example.org:1112", 112, nullptr},
      {"user@sync.example.org", 112, nullptr},
      {"http://sync.example.org", 112, nullptr},
      {"[::1]", 112, nullptr},
  };
  for (const row& r : rows) {
    const std::optional<std::string> kept = kept_server_value({r.host, r.port});
    EXPECT_EQ(kept, r.kept ? std::optional<std::string>(r.kept) : std::nullopt)
        << r.host << " " << r.port;
    if (!kept) continue;
    const std::optional<server_address> read = parse_server_address(*kept);
    ASSERT_TRUE(read) << *kept;
    EXPECT_EQ(server_entry_of(*kept), (server_entry{read->host, read->port}));
    EXPECT_EQ(server_shown(*kept), *kept);
  }
}

TEST(server_entry, KeptValuesFillTheFields) {
  EXPECT_EQ(server_entry_of(""), (server_entry{"localhost", default_server_port()}));
  EXPECT_EQ(server_entry_of("example.org"), (server_entry{"example.org", default_server_port()}));
  EXPECT_EQ(server_entry_of("[::1]:1112"), (server_entry{"::1", 1112}));
  // A value the run cannot read comes back whole, to be corrected.
  EXPECT_EQ(server_entry_of("localhost:port"), (server_entry{"localhost:port", 112}));
  EXPECT_EQ(server_shown(""), "localhost:112");
  EXPECT_EQ(server_shown("localhost:port"), "localhost:port");
}

}  // namespace
}  // namespace mnemara
