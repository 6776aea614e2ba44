/*
 * Checks two settings text helpers: path_utf8 passes a 259-byte path through unchanged and refuses
 * a 260-byte one, and path_without_slash strips at most one trailing slash.
 */
#include "settings/settings_text.h"

#include <gtest/gtest.h>

#include <string>

namespace mnemara {
namespace {

TEST(SettingsText, PathsLongerThanAPathAreRefused) {
  EXPECT_EQ(path_utf8(std::string(259, 'p')), std::string(259, 'p'));
  EXPECT_FALSE(path_utf8(std::string(260, 'p')));
}

TEST(SettingsText, OneTrailingSlashIsDropped) {
  EXPECT_EQ(path_without_slash("/data/db/"), "/data/db");
  // Only the last of the two slashes goes, so the result still ends in one.
  EXPECT_EQ(path_without_slash("/data/db//"), "/data/db/");
  EXPECT_EQ(path_without_slash("/data/db"), "/data/db");
  EXPECT_EQ(path_without_slash(""), "");
}

}  // namespace
}  // namespace mnemara
