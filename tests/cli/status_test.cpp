/*
 * Runs the tool's status and restore-backup commands against a fixture directory and checks their
 * output, exit codes and what they leave on disk. Each database is written byte by byte with
 * bin_builder, so every case controls the header, the categories and each element's due day. The
 * tests expect exit code 0 on success, 1 when the database cannot be read, and 2 for bad options
 * or a directory that cannot be opened. The damaged-database case must run in its written order,
 * because each step depends on the backups put in place by the step before it.
 */
#include <filesystem>

#include "tests/cli/cli_fixture.h"
#include "tests/support/bin_builder.h"

namespace mnemara {
namespace {

using testing::bin_builder;
using testing::run_result;
using status_test = testing::cli_fixture;

TEST_F(status_test, ShowsTheBannerAndClosesTheDatabase) {
  // Started long ago, so every element of day 0 and 1 is due.
  dir.write("elements.bin", bin_builder()
                                .header(1000000000, 1)
                                .category(0, "root")
                                .element({.tm_t_rpt = 0, .q = "a"})
                                .element({.tm_t_rpt = 1, .q = "b"})
                                .element({.tm_t_rpt = 60000, .q = "c"})
                                .bytes());
  // One question and answer pair, counted as a queue of 1; the last check shows that running
  // status leaves this content in place.
  dir.write("queue.txt", "<q>queued</q>\n<a>item</a>\n");
  const run_result result = run("status --data " + dir.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // The match stops at the days count, whose value depends on when the test runs.
  EXPECT_NE(result.out.find("Mnemara PPC_1.3.41\nReviews for today: 2\nItems: 3; queue: 1\nDays: "),
            std::string::npos)
      << result.out;
  // No lockfile may remain once the command returns, since the database is expected to be closed.
  EXPECT_FALSE(dir.exists("lockfile"));
  EXPECT_NE(dir.read("queue.txt").find("<q>queued</q>"), std::string::npos);
}

TEST_F(status_test, SpeaksPolishWhenTheLocaleSaysSo) {
  // Nothing is written, so every count is zero; only LANG changes, and it selects the Polish
  // texts.
  const run_result result = run("status --data " + dir.path(), "LANG=pl_PL.UTF-8");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  // Comparing find against 0 demands that the banner opens the output, not merely appears
  // somewhere in it.
  EXPECT_EQ(
      result.out.find("Mnemara PPC_1.3.41\nPowtórek na dziś: 0\nJednostek: 0; w kolejce: 0\nDni: "),
      0u)
      << result.out;
}

TEST_F(status_test, WithoutDataTheSettingsNameTheDirectory) {
  dir.write("elements.bin", bin_builder()
                                .header(1000000000, 1)
                                .category(0, "root")
                                .element({.tm_t_rpt = 0, .q = "a"})
                                .bytes());
  std::filesystem::create_directories(dir.file("config/Mnemara"));
  dir.write("config/Mnemara/Mnemara.conf", "[General]\npathtodatadir=" + dir.path() + "\n");
  // There is no --data option here, so the directory must come from pathtodatadir in the settings
  // under XDG_CONFIG_HOME; its single element on day 0 gives one review.
  const run_result result = run("status", "XDG_CONFIG_HOME=" + dir.file("config"));
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("Reviews for today: 1\nItems: 1;"), std::string::npos) << result.out;
}

TEST_F(status_test, AnInaccessibleDirectoryExitsTwo) {
  // Appending to the fixture path names a directory that does not exist.
  const run_result result = run("status --data " + dir.path() + "missing/deeper");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.err.find("cannot open the data directory"), std::string::npos);
  // An unknown option is a usage error and gets the same exit code.
  EXPECT_EQ(run("status --bogus").exit_code, 2);
}

TEST_F(status_test, ADamagedDatabaseNamesTheBackupThatRestoreBackupPutsInPlace) {
  const std::string whole = bin_builder()
                                .header(1000000000, 1)
                                .category(0, "root")
                                .element({.tm_t_rpt = 0, .q = "a"})
                                .element({.tm_t_rpt = 1, .q = "b"})
                                .bytes();
  // Dropping the last four bytes cuts the second element short, which the message reports as item
  // 2 together with the shortened file size.
  dir.write("elements.bin", whole.substr(0, whole.size() - 4));
  run_result result = run("status --data " + dir.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_EQ(result.err, "mnemara: elements.bin in " + dir.path() +
                            " cannot be read: it ends in the middle of item 2 (the "
                            "file has " +
                            std::to_string(whole.size() - 4) +
                            " bytes): it was cut short, for example by a crash or a full disk; "
                            "there is no backup that reads in " +
                            dir.path() + "backups/\n");
  EXPECT_FALSE(dir.exists("lockfile"));
  // With no readable backup there is nothing to restore, so this fails with 1.
  EXPECT_EQ(run("restore-backup --data " + dir.path()).exit_code, 1);

  std::filesystem::create_directories(dir.file("backups"));
  // A whole copy in backups/ now reads, so status names it and prints the exact restore command.
  dir.write("backups/elements-2026-12-01.bin", whole);
  result = run("status --data " + dir.path());
  EXPECT_EQ(result.exit_code, 1);
  EXPECT_NE(result.err.find("; the newest backup that reads is of 2026-12-01 (items: 2): mnemara "
                            "restore-backup --data " +
                            dir.path() + " 2026-12-01\n"),
            std::string::npos)
      << result.err;

  // A date with no backup fails with 1; an extra argument is a usage error and exits 2.
  EXPECT_EQ(run("restore-backup --data " + dir.path() + " 2026-11-30").exit_code, 1);
  EXPECT_EQ(run("restore-backup --data " + dir.path() + " 2026-12-01 extra").exit_code, 2);
  result = run("restore-backup --data " + dir.path() + " 2026-12-01");
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(result.out.find("Restored the backup of 2026-12-01 (items: 2). The file it replaced "
                            "is kept as " +
                            dir.path() + "backups/elements-replaced-"),
            0u)
      << result.out;
  // After the restore the database reads again and holds the backup's two items.
  result = run("status --data " + dir.path());
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(result.out.find("Items: 2;"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace mnemara
