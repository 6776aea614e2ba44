#include "settings/settings_text.h"

#include <gtest/gtest.h>

#include <string>

namespace mnemara {
namespace {

TEST(SettingsText, AccountTextsAreCutWithoutSplittingACharacter) {
  settings s;
  s.regname = std::string(62, 'n') + "\xc5\xbc" + "x";  // the two-byte letter straddles 63
  s.regkey = std::string(14, 'k') + "\xc3\xb3";
  EXPECT_EQ(account_name_utf8(s), std::string(62, 'n'));
  EXPECT_EQ(account_key_utf8(s), std::string(14, 'k'));
  s.regname = "\xc5\xbc\xc3\xb3\xc5\x82w";
  s.regkey = std::string(15, 'k');
  EXPECT_EQ(account_name_utf8(s), s.regname);
  EXPECT_EQ(account_key_utf8(s), s.regkey);
}

TEST(SettingsText, PathsLongerThanAPathAreRefused) {
  EXPECT_EQ(path_utf8(std::string(259, 'p')), std::string(259, 'p'));
  EXPECT_FALSE(path_utf8(std::string(260, 'p')));
}

TEST(SettingsText, OneTrailingSlashIsDropped) {
  EXPECT_EQ(path_without_slash("/data/db/"), "/data/db");
  EXPECT_EQ(path_without_slash("/data/db//"), "/data/db/");
  EXPECT_EQ(path_without_slash("/data/db"), "/data/db");
  EXPECT_EQ(path_without_slash(""), "");
}

}  // namespace
}  // namespace mnemara
