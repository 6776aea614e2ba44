/*
 * Checks sync_exit_code: the four results that leave both databases alike give 0, while the listed
 * errors and the plain values 6 and -1200000000 give 1.
 */
#include "session/sync_exit_code.h"

#include <gtest/gtest.h>

#include "sync/sync_engine.h"

namespace mnemara {
namespace {

TEST(sync_exit_code_test, OnlyResultsThatLeaveBothDatabasesAlikeExitZero) {
  struct case_t {
    int result;
    int exit_code;
  };
  const case_t cases[] = {
      {SYNC_OK, 0},
      {SYNC_ALREADY_SYNCED, 0},
      {SYNC_DOWNLOADED, 0},
      {SYNC_UPLOADED, 0},
      {SYNC_ERR_DNS, 1},
      {SYNC_ERR_CONNECT, 1},
      {SYNC_ERR_AUTH, 1},
      {SYNC_NO_DIRECTION, 1},
      {SYNC_ERR_BROKEN, 1},
      {SYNC_NO_SERVER_DB, 1},
      {SYNC_NO_LOCAL_DB, 1},
      {SYNC_CLOCK_MISSET, 1},
      {6, 1},
      {-1200000000, 1},
  };
  for (const case_t& c : cases) EXPECT_EQ(sync_exit_code(c.result), c.exit_code) << c.result;
}

}  // namespace
}  // namespace mnemara
