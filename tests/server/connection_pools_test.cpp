#include "server/connection_pools.h"

#include <gtest/gtest.h>

namespace mnemara::server {
namespace {

TEST(connection_pools, AFullLoginPoolDropsTheOldestOfTheBusiestAddress) {
  connection_pools pools({.logging_in = 4, .logged_in = 2, .per_address = 3});
  for (int socket = 1; socket <= 3; ++socket) EXPECT_TRUE(pools.admit(socket, "flood").admitted);
  EXPECT_FALSE(pools.admit(4, "flood").admitted);  // its address is full
  EXPECT_FALSE(pools.admit(5, "device").dropped);

  const connection_pools::admission next = pools.admit(6, "other");
  EXPECT_TRUE(next.admitted);
  EXPECT_EQ(next.dropped, 1);  // not the device's connection, though older than others
  EXPECT_STREQ(pools.log_in(1), "dropped to make room for newer connections");
  EXPECT_EQ(pools.log_in(5), nullptr);

  // Once the dropped one has ended, its address may connect again.
  EXPECT_FALSE(pools.admit(7, "flood").admitted);
  pools.finish(1);
  EXPECT_TRUE(pools.admit(7, "flood").admitted);
  EXPECT_EQ(pools.admit(8, "other").dropped, 2);
}

TEST(connection_pools, LoggedInSyncsHaveTheirOwnLimit) {
  connection_pools pools({.logging_in = 2, .logged_in = 1, .per_address = 10});
  pools.admit(1, "a");
  pools.admit(2, "a");
  EXPECT_EQ(pools.log_in(1), nullptr);
  EXPECT_STREQ(pools.log_in(2), "too many syncs at once");
  // A logged-in sync is never dropped for a newcomer.
  EXPECT_FALSE(pools.admit(3, "b").dropped);
  EXPECT_EQ(pools.admit(4, "b").dropped, 2);
  pools.finish(1);
  EXPECT_EQ(pools.log_in(3), nullptr);
}

}  // namespace
}  // namespace mnemara::server
