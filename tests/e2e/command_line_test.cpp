// mnemara sync against a real mnemara-syncd: whole data directories.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "core/data_dir.h"
#include "core/database.h"
#include "core/lifecycle.h"
#include "core/scheduling.h"
#include "platform/clock.h"
#include "predict/prediction.h"
#include "tests/e2e/device_fixture.h"
#include "tests/server/device_database.h"
#include "tests/server/sample_database.h"

namespace mnemara::e2e {
namespace {

using server::testing::same_content;

class command_line_test : public device_fixture {
 protected:
  // Standard error (where a question goes without a terminal) joins the
  // output.
  program_result mnemara_sync(const std::string& command, const std::string& data,
                              const std::string& account = "alice", bool yes = false) {
    const std::string key = account == "alice" ? "secret" : "bobs key";
    std::vector<std::string> args = {"/bin/sh",
                                     "-c",
                                     "exec \"$@\" 2>&1",
                                     "sh",
                                     built_program("cli/mnemara"),
                                     "sync",
                                     command,
                                     "--data",
                                     data,
                                     "--server",
                                     server.address(),
                                     "--account",
                                     account};
    if (yes) args.push_back("--yes");
    return run_program(args, {}, {"MNEMARA_SYNC_KEY=" + key});
  }

  // Opens the data directory, lets `work` see or change its database, and
  // saves and closes it again.
  template <typename Work>
  void with_data_directory(const std::string& path, Work work) {
    if (ann_initialised()) shutdown_ann(0);
    ASSERT_FALSE(lu_init(path.c_str()) & lu_not_accessible);
    lu_nn_init();
    work();
    ASSERT_EQ(lu_deinit(0), 0);
  }

  program_result mnemara_add(const std::string& data, const std::string& question) {
    return run_program(
        {built_program("cli/mnemara"), "add", "--data", data, "--grade", "3", question, "answer"});
  }

  std::uint32_t items_in(const std::string& path) {
    std::uint32_t items = 0;
    with_data_directory(path, [&] { items = element_count() + queue_count(); });
    return items;
  }

  // The sample exported from `first`, imported into `second`.
  void two_machines_in_step() {
    with_data_directory(first.path(),
                        [] { server::testing::put_on_device(server::testing::sample_database()); });
    ASSERT_EQ(mnemara_sync("auto", first.path()).exit_code, 0) << server.log();
    ASSERT_EQ(mnemara_sync("auto", second.path()).exit_code, 0) << server.log();
  }

  // Changes the database of `path` with the clock standing at `when`; the
  // real clock runs again afterwards.
  void change_at(std::int64_t when, const std::string& path, const std::function<void()>& change) {
    platform::set_clock_hook([when] { return when; });
    with_data_directory(path, change);
    platform::set_clock_hook([] {
      return std::chrono::duration_cast<std::chrono::seconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    });
  }

  mnemara::testing::temp_dir first;
  mnemara::testing::temp_dir second;
};

TEST_F(command_line_test, ExportThenImportIntoASecondDataDirectory) {
  with_data_directory(first.path(),
                      [] { server::testing::put_on_device(server::testing::sample_database()); });
  const program_result exported = mnemara_sync("export", first.path());
  ASSERT_EQ(exported.exit_code, 0) << exported.out << server.log();
  const program_result imported = mnemara_sync("import", second.path());
  ASSERT_EQ(imported.exit_code, 0) << imported.out << server.log();

  learning_database a, b;
  with_data_directory(first.path(), [&] { a = server::testing::take_from_device(); });
  with_data_directory(second.path(), [&] { b = server::testing::take_from_device(); });
  EXPECT_TRUE(same_content(a, b));
  EXPECT_EQ(a.elements.size(), 3u);
  EXPECT_EQ(b.user_cases.size(), 2 * server::user_case_bytes);
  EXPECT_EQ(a.time_of_start, b.time_of_start);

  const program_result again = mnemara_sync("auto", second.path());
  EXPECT_EQ(again.exit_code, 0) << again.out;
}

// Without a terminal the answer is No: nothing changes on either side.
// --yes imports as before; a database unchanged since is imported unasked.
TEST_F(command_line_test, ImportAsksBeforeItDiscardsChangesMadeSinceTheLastSync) {
  two_machines_in_step();
  ASSERT_EQ(mnemara_add(first.path(), "made here").exit_code, 0);
  const std::uint32_t items = items_in(first.path());

  const program_result refused = mnemara_sync("import", first.path());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.out.find("This replaces the " + std::to_string(items) +
                             " items on this computer with the server's copy; changes made "
                             "here since the last sync ("),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("Import cancelled."), std::string::npos);
  EXPECT_EQ(items_in(first.path()), items);
  EXPECT_EQ(version_count(), 1);

  const program_result agreed = mnemara_sync("import", first.path(), "alice", true);
  EXPECT_EQ(agreed.exit_code, 0) << agreed.out;
  EXPECT_EQ(items_in(first.path()), items - 1);
  const program_result again = mnemara_sync("import", first.path());
  EXPECT_EQ(again.out, "Database successfully copied from the Mnemara server.\n");
}

// The second machine's upload is on the server; the first one, changed
// too, exports: asked, No keeps the server's version, Yes replaces it as
// before and the replaced one can be restored.
TEST_F(command_line_test, ExportAsksBeforeItReplacesAnotherMachinesChanges) {
  two_machines_in_step();
  ASSERT_EQ(mnemara_add(second.path(), "made on the second machine").exit_code, 0);
  ASSERT_EQ(mnemara_sync("auto", second.path()).exit_code, 0) << server.log();
  await_versions(2);
  const learning_database from_second = server_content();
  ASSERT_EQ(mnemara_add(first.path(), "made on the first machine").exit_code, 0);

  const program_result refused = mnemara_sync("export", first.path());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.out.find("The server has changes from another device, made "),
            std::string::npos)
      << refused.out;
  EXPECT_NE(refused.out.find("\"mnemara-syncd account restore alice\""), std::string::npos);
  EXPECT_NE(refused.out.find("Export cancelled."), std::string::npos);
  EXPECT_EQ(server_content(), from_second);

  const program_result agreed = mnemara_sync("export", first.path(), "alice", true);
  EXPECT_EQ(agreed.exit_code, 0) << agreed.out;
  await_versions(3);
  EXPECT_NE(server_content(), from_second);
  EXPECT_EQ(mnemara_sync("export", first.path()).exit_code, 0);
  ASSERT_EQ(server.tool({"account", "restore", "alice"}).exit_code, 0);
  EXPECT_EQ(server_content(), from_second);
}

// Both machines change something in the same second, before the first one
// syncs: the second one then lacks what the first uploaded, so its autosync
// must leave the choice to its user. New items take the second they were
// made in as their id, so the two new items share one.
TEST_F(command_line_test, AutosyncNeverUploadsOverWhatTheOtherMachineAddedOrGraded) {
  struct change {
    const char* account;
    std::function<void()> on_first;
  };
  const change changes[] = {
      {"alice", [] { new_element(3, "from the first machine", "one", 0); }},
      {"bob",
       [] {
         db.element_list->rp += 1;
         db.element_list->gr = 5;
         mark_modified();
       }},
  };
  for (const change& c : changes) {
    SCOPED_TRACE(c.account);
    mnemara::testing::temp_dir one, two;
    with_data_directory(one.path(),
                        [] { server::testing::put_on_device(server::testing::sample_database()); });
    ASSERT_EQ(mnemara_sync("auto", one.path(), c.account).exit_code, 0) << server.log();
    ASSERT_EQ(mnemara_sync("auto", two.path(), c.account).exit_code, 0) << server.log();

    const std::int64_t now = platform::utc_seconds_now();
    change_at(now, one.path(), c.on_first);
    change_at(now, two.path(), [] { new_element(3, "from the second machine", "two", 0); });
    ASSERT_EQ(mnemara_sync("auto", one.path(), c.account).exit_code, 0) << server.log();
    await_versions(2, c.account);
    const learning_database uploaded = server_content(c.account);

    const program_result second_sync = mnemara_sync("auto", two.path(), c.account);
    EXPECT_EQ(second_sync.exit_code, 1);
    EXPECT_NE(second_sync.out.find("Cannot automatically determine sync direction"),
              std::string::npos)
        << second_sync.out << server.log();
    EXPECT_EQ(server_content(c.account), uploaded);
    const program_result first_again = mnemara_sync("auto", one.path(), c.account);
    EXPECT_NE(first_again.out.find("already synced"), std::string::npos) << first_again.out;
  }
}

}  // namespace
}  // namespace mnemara::e2e
