/*
 * Checks file_lock's three states: held by us, held elsewhere, and failed. Each test runs in a
 * fresh folder made by mkdtemp, and the lock file and folder are removed afterwards.
 */
#include "platform/file_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

namespace mnemara::platform {
namespace {

using state = file_lock::state;

class file_lock_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the Xs in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/mnemara-file-lock-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    path = dir + "/lockfile";
  }
  void TearDown() override {
    std::remove(path.c_str());
    ::rmdir(dir.c_str());
  }
  std::string dir;
  std::string path;
};

// Each lock opens the file anew, so two in one process meet as two programs do.
TEST_F(file_lock_test, OneHolderAtATime) {
  // An optional lets the first lock be released partway through by reset().
  std::optional<file_lock> first(std::in_place, path);
  EXPECT_EQ(first->status(), state::held);
  EXPECT_EQ(file_lock(path).status(), state::held_elsewhere);
  first.reset();
  EXPECT_EQ(file_lock(path).status(), state::held);
}

TEST_F(file_lock_test, AFileLeftByACrashIsNoLock) {
  std::FILE* left = std::fopen(path.c_str(), "wb");
  ASSERT_NE(left, nullptr);
  std::fclose(left);
  // An existing file that nobody holds does not block taking the lock.
  EXPECT_EQ(file_lock(path).status(), state::held);
}

TEST_F(file_lock_test, AMissingDirectoryFails) {
  // A missing folder gives failed, not held_elsewhere.
  EXPECT_EQ(file_lock(dir + "/missing/lockfile").status(), state::failed);
}

}  // namespace
}  // namespace mnemara::platform
