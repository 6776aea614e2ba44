// mnemara sync against a real mnemara-syncd: whole data directories.
#include <gtest/gtest.h>

#include "core/data_dir.h"
#include "core/lifecycle.h"
#include "predict/prediction.h"
#include "tests/e2e/device_fixture.h"
#include "tests/server/device_database.h"
#include "tests/server/sample_database.h"

namespace mnemara::e2e {
namespace {

using server::testing::same_content;

class command_line_test : public device_fixture {
 protected:
  program_result mnemara_sync(const std::string& command, const std::string& data) {
    return run_program({built_program("cli/mnemara"), "sync", command, "--data", data, "--server",
                        server.address(), "--account", "alice"},
                       {}, {"MNEMARA_SYNC_KEY=secret"});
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

}  // namespace
}  // namespace mnemara::e2e
