/*
 * Tests for loading and saving the settings file in the settings_fixture's temporary config and
 * documents folders. They cover the defaults when there is no file and reading a hand-written
 * file. Values that do not fit keep their defaults, and a round trip leaves unknown sections in
 * place. The saved file is owner-only, and a path that is not a regular file is refused. The tests
 * also check the sync command's view of the settings, the previous file surviving a failed step,
 * and saving through a symlink. expect_defaults_apart_from_the_data_dir holds the expected
 * defaults; the data directory is compared with default_data_dir separately.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "settings/sync_settings.h"
#include "tests/support/settings_fixture.h"

namespace mnemara {
namespace {

using settings_test = testing::settings_fixture;

void expect_defaults_apart_from_the_data_dir(const settings& s) {
  EXPECT_EQ(s.qcleartype, 2u);
  EXPECT_EQ(s.acleartype, 2u);
  EXPECT_EQ(s.qfontface, "");
  EXPECT_EQ(s.afontface, "");
  EXPECT_EQ(s.regname, "");
  EXPECT_EQ(s.regkey, "");
  EXPECT_EQ(s.qfontsize, 0);
  EXPECT_EQ(s.afontsize, 0);
  EXPECT_EQ(s.randompick, 0u);
  EXPECT_FALSE(s.acs1 || s.acs2 || s.acs4);
  EXPECT_EQ(s.editmode, 0u);
  EXPECT_EQ(s.softlimit, 0);
  EXPECT_EQ(s.autoopenimages, 0u);
  EXPECT_EQ(s.mixreviewsfromdifcats, 1u);
  EXPECT_EQ(s.skipmode, 0u);
  EXPECT_EQ(s.acs3, 0);
  EXPECT_EQ(s.blockbuttons, 350u);
  EXPECT_EQ(s.syncserver, "");
  EXPECT_EQ(s.relearn, 0u);
}

TEST_F(settings_test, NoFileGivesTheDefaultsAndTheDocumentsFolder) {
  const settings s = load_settings();
  expect_defaults_apart_from_the_data_dir(s);
  // With no file, the data directory is the default one, and the documents folder has been
  // created.
  EXPECT_EQ(s.pathtodatadir, default_data_dir());
  EXPECT_TRUE(dir.exists("documents"));
  EXPECT_EQ(load_data_dir(), default_data_dir());
}

TEST_F(settings_test, AnEmptyOrOverlongDataDirGivesTheDefault) {
  // Both an empty value and a 260-character value fall back to the default, while blockbuttons
  // from the same file is still read.
  for (const std::string& value : {std::string(), std::string(260, 'd')}) {
    write_config("[General]\npathtodatadir=" + value + "\nblockbuttons=500\n");
    const settings s = load_settings();
    EXPECT_EQ(s.pathtodatadir, default_data_dir()) << value.size();
    EXPECT_EQ(s.blockbuttons, 500u);
  }
}

TEST_F(settings_test, ReadsAHandWrittenFile) {
  // The comma in the path stays part of the value, and the acs fields use the @ByteArray form.
  write_config(
      "[General]\n"
      "pathtodatadir=/data/nauka,polski/\n"
      "qcleartype=1\nacleartype=0\nqfontsize=18\nafontsize=-3\nrandompick=1\n"
      "editmode=1\nsoftlimit=-1\nblockbuttons=4294967295\nautoopenimages=1\n"
      "mixreviewsfromdifcats=0\nskipmode=1\nacs3=4\n"
      "qfontface=Tahoma\nafontface=DejaVu Sans\nregname=\xc5\xbc\xc3\xb3\xc5\x82w\n"
      "regkey=0123456789abcde\nsyncserver=sync.example:1112\nrelearn=1\n"
      "acs1=@ByteArray(\\x1\\x2)\nacs4=@ByteArray()\n");
  const settings s = load_settings();
  EXPECT_EQ(s.pathtodatadir, "/data/nauka,polski/");
  EXPECT_EQ(s.qcleartype, 1u);
  EXPECT_EQ(s.acleartype, 0u);
  EXPECT_EQ(s.qfontsize, 18);
  EXPECT_EQ(s.afontsize, -3);
  EXPECT_EQ(s.randompick, 1u);
  EXPECT_EQ(s.editmode, 1u);
  EXPECT_EQ(s.softlimit, -1);
  // 4294967295, the largest 32-bit unsigned value, is accepted.
  EXPECT_EQ(s.blockbuttons, 4294967295u);
  EXPECT_EQ(s.autoopenimages, 1u);
  EXPECT_EQ(s.mixreviewsfromdifcats, 0u);
  EXPECT_EQ(s.skipmode, 1u);
  EXPECT_EQ(s.acs3, 4);
  EXPECT_EQ(s.qfontface, "Tahoma");
  EXPECT_EQ(s.afontface, "DejaVu Sans");
  EXPECT_EQ(s.regname, "\xc5\xbc\xc3\xb3\xc5\x82w");
  EXPECT_EQ(s.regkey, "0123456789abcde");
  EXPECT_EQ(s.syncserver, "sync.example:1112");
  EXPECT_EQ(s.relearn, 1u);
  EXPECT_EQ(s.acs1, (selection_bits{1, 2}));
  // An absent acs2 stays empty, while acs4=@ByteArray() gives a present but empty selection.
  EXPECT_FALSE(s.acs2);
  EXPECT_EQ(s.acs4, selection_bits{});
}

TEST_F(settings_test, ValuesThatDoNotFitKeepTheirDefaults) {
  // "yes" is not a number, 4294967296 exceeds 32 bits, -2147483649 is below the 32-bit signed
  // range, blockbuttons has no value, and the 16-character regkey and 32-character font face are
  // rejected; every field keeps its default.
  write_config(
      "[General]\n"
      "qcleartype=yes\nsoftlimit=4294967296\nacs3=-2147483649\nblockbuttons=\n"
      "regkey=0123456789abcdef\nqfontface=" +
      std::string(32, 'f') + "\n");
  const settings s = load_settings();
  expect_defaults_apart_from_the_data_dir(s);
}

TEST_F(settings_test, SavedSettingsLoadBackAndOtherValuesStay) {
  // A section that the settings do not use is written first and must survive the save.
  write_config("[mnemara-today]\nCurFont=1400\n");
  settings s;
  s.pathtodatadir = "/home/u/Dokumenty/mnemaradb/";
  s.qcleartype = 1;
  s.qfontface = "Tahoma";
  s.regname = "\xc5\xbc\xc3\xb3\xc5\x82w";
  // The '=', ',', ';' and quote characters must be written so that they read back unchanged.
  s.regkey = "k=e,y;\"x\"";
  s.qfontsize = -7;
  s.acs1 = selection_bits{0x09, 0x02};
  s.acs4 = selection_bits{};
  s.editmode = 1;
  s.softlimit = 40;
  s.acs3 = 3;
  s.blockbuttons = 0;
  s.syncserver = "[::1]:1112";
  s.relearn = 1;
  ASSERT_TRUE(save_settings(s));

  const settings back = load_settings();
  EXPECT_EQ(back.pathtodatadir, s.pathtodatadir);
  EXPECT_EQ(back.qcleartype, 1u);
  // acleartype was never set and reads back as its default, 2.
  EXPECT_EQ(back.acleartype, 2u);
  EXPECT_EQ(back.qfontface, "Tahoma");
  EXPECT_EQ(back.regname, s.regname);
  EXPECT_EQ(back.regkey, s.regkey);
  EXPECT_EQ(back.qfontsize, -7);
  EXPECT_EQ(back.acs1, s.acs1);
  EXPECT_FALSE(back.acs2);
  EXPECT_EQ(back.acs4, s.acs4);
  EXPECT_EQ(back.editmode, 1u);
  EXPECT_EQ(back.softlimit, 40);
  EXPECT_EQ(back.acs3, 3);
  EXPECT_EQ(back.blockbuttons, 0u);
  EXPECT_EQ(back.syncserver, "[::1]:1112");
  EXPECT_EQ(back.relearn, 1u);
  EXPECT_NE(dir.read("config/Mnemara/Mnemara.conf").find("CurFont=1400"), std::string::npos);
}

TEST_F(settings_test, TheSavedFileIsOwnerOnlyAlsoWhenItWasWider) {
  // Runs once with no file and once with an existing 0644 file; the saved file must be 0600 in
  // both runs.
  for (const bool existed : {false, true}) {
    std::filesystem::remove_all(dir.file("config"));
    if (existed) {
      write_config("[General]\nregkey=old\n");
      chmod(config_file().c_str(), 0644);
    }
    settings s = load_settings();
    s.regkey = "secret";
    ASSERT_TRUE(save_settings(s)) << existed;
    struct stat file;
    ASSERT_EQ(stat(config_file().c_str(), &file), 0);
    EXPECT_EQ(file.st_mode & 0777, 0600u) << existed;
    struct stat folder;
    ASSERT_EQ(stat(dir.file("config/Mnemara").c_str(), &folder), 0);
    // A folder we create is private; one that was there keeps its mode.
    if (!existed) {
      EXPECT_EQ(folder.st_mode & 0777, 0700u);
    }
    EXPECT_EQ(load_settings().regkey, "secret");
  }
}

TEST_F(settings_test, AFileThatIsNoFileGivesDefaultsAndIsLeftAlone) {
  std::filesystem::create_directories(dir.file("config/Mnemara"));
  // A directory and then a FIFO stand at the config path; loading gives the defaults, and saving
  // fails instead of replacing them.
  for (const bool fifo : {false, true}) {
    std::filesystem::remove_all(config_file());
    if (fifo) {
      ASSERT_EQ(mkfifo(config_file().c_str(), 0600), 0);
    } else {
      std::filesystem::create_directory(config_file());
    }
    const settings s = load_settings();
    EXPECT_EQ(s.pathtodatadir, default_data_dir()) << fifo;
    EXPECT_FALSE(save_settings(s)) << fifo;
  }
}

TEST_F(settings_test, TheSyncCommandGetsItsValuesFromTheSettings) {
  write_config("[General]\npathtodatadir=/data/db/\nsyncserver=example.org\nregname=" +
               std::string(70, 'n') + "\nregkey=key\n");
  // load_sync_settings gives an empty result when it has nothing to return, so its presence is
  // asserted first.
  const auto sync = load_sync_settings();
  ASSERT_TRUE(sync);
  EXPECT_EQ(sync->data_dir, "/data/db/");
  EXPECT_EQ(sync->server, "example.org");
  EXPECT_EQ(sync->account_name, "");  // too long for the field: not read
  EXPECT_EQ(sync->account_key, "key");
}

// The draft QSettings writes is committed, closed and renamed over the file
// through platform/files.h; the writing itself is QSettings' own.
TEST_F(settings_test, AFailedSaveLeavesThePreviousFileAndNoDraft) {
  write_config("[General]\nregkey=old\n[mnemara-today]\nCurFont=1400\n");
  const std::string previous = dir.read("config/Mnemara/Mnemara.conf");
  using platform::file_step;
  // Each step from flush to rename is failed once; after each failure the previous file is
  // unchanged and it is the only file in the folder.
  const std::pair<file_step, const char*> steps[] = {{file_step::flush, "flush"},
                                                     {file_step::fsync, "fsync"},
                                                     {file_step::close, "close"},
                                                     {file_step::rename, "rename"}};
  for (const auto& [step, name] : steps) {
    settings s = load_settings();
    s.regkey = "new";
    {
      const platform::file_fault_scope fault(step, 1);
      EXPECT_FALSE(save_settings(s)) << name;
      // fired proves the fault was reached, so a save that failed earlier for another reason would
      // not pass.
      EXPECT_TRUE(fault.fired()) << name << ": the save never reached the step";
    }
    EXPECT_EQ(dir.read("config/Mnemara/Mnemara.conf"), previous) << name;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("config/Mnemara")))
      files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Mnemara.conf"}) << name;
  }
  settings s = load_settings();
  s.regkey = "new";
  // With no fault in scope the same save succeeds, so the failures above came from the injected
  // steps.
  ASSERT_TRUE(save_settings(s));
  EXPECT_EQ(load_settings().regkey, "new");
}

TEST_F(settings_test, ASettingsFileReachedThroughALinkIsSavedWhereItLies) {
  std::filesystem::create_directories(dir.file("config/Mnemara"));
  dir.write("elsewhere.conf", "[General]\nregkey=old\n");
  // The config path is a symlink; after the save it is still a link, and its target holds the new
  // value.
  std::filesystem::create_symlink(dir.file("elsewhere.conf"), config_file());
  settings s = load_settings();
  s.regkey = "new";
  ASSERT_TRUE(save_settings(s));
  EXPECT_TRUE(std::filesystem::is_symlink(config_file()));
  EXPECT_NE(dir.read("elsewhere.conf").find("regkey=new"), std::string::npos);
}

}  // namespace
}  // namespace mnemara
