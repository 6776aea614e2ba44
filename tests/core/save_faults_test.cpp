// Every save, with each step it performs failing in turn: the previous file
// survives byte for byte, the temporary goes where the saver removes it, and
// the failure is reported as the saver documents.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/binary_file.h"
#include "core/queue.h"
#include "core/xml_file.h"
#include "platform/files.h"
#include "predict/case_store.h"
#include "tests/support/database_fixture.h"

namespace mnemara {
namespace {

using platform::file_step;

constexpr const char* step_names[] = {"write", "flush", "fsync", "close", "rename"};
constexpr const char* io_error = "Input/output error";
constexpr const char* disk_full = "No space left on device";

struct step_case {
  file_step step;
  int result;          // what the save gives back
  std::string logged;  // part of the log
  bool removes_temporary;
};

struct saver {
  std::string name;  // the file the save replaces
  std::function<int()> save;
  std::vector<step_case> steps;
};

class save_faults_test : public testing::database_fixture {
 protected:
  save_faults_test() {
    add_element(3, 0, "question");
    queue_add("queued", "answer", 0);
    replace_user_cases({{0.25f, 0.5f, 0.125f, 0.8f, 0.75f}});
  }
  ~save_faults_test() override { free_ucases(); }

  // Files of the data directory other than `kept`.
  std::vector<std::string> files_besides(const std::string& kept) const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (name != kept) names.push_back(name);
    }
    return names;
  }

  std::string temporary(const char* name) const { return dir.file(name); }
};

TEST_F(save_faults_test, EachFailedStepLeavesThePreviousFileAndIsReported) {
  const std::string bin_tmp = temporary("elements.tmp");
  const std::string weights_failure =
      "ERROR: cannot save ANN weights! (a problem with " + dir.file("weights.bin") + " file?)\n";
  const std::string ucases_failure =
      "ERROR: cannot write " + temporary("user_cases.tmp") + ", aborting optimization.\n";
  const auto cannot_close = [](const std::string& path) {
    return "Cannot close \"" + path + "\"; " + io_error + "\n";
  };
  const auto xml_failure = [&](const char* reason) {
    return "ERROR: write_xml(): cannot write \"" + dir.file("elements.xml") + "\": " + reason +
           "\n";
  };
  const std::string queue_failure =
      "ERROR: save_queue(): cannot write \"" + temporary("queue.tmp") + "\"\n";
  const auto rename_failure = [&](const char* from, const char* to) {
    return "ERROR: cannot rename \"" + temporary(from) + "\" to \"" + dir.file(to) + "\"\n";
  };

  const saver savers[] = {
      {"elements.bin",
       [&] { return write_bin(bin_tmp, dir.file("elements.bin")); },
       {{file_step::write, 5, "", false},
        {file_step::flush, 5, "", false},
        {file_step::fsync, 5, "", false},
        {file_step::close, 2, cannot_close(bin_tmp), false},
        {file_step::rename, 4, rename_failure("elements.tmp", "elements.bin"), false}}},
      {"queue.txt",
       save_queue,
       {{file_step::write, 1, queue_failure, true},
        {file_step::flush, 1, queue_failure, true},
        {file_step::fsync, 1, queue_failure, true},
        {file_step::close, 1, cannot_close(temporary("queue.tmp")), true},
        {file_step::rename, 1, rename_failure("queue.tmp", "queue.txt"), false}}},
      {"weights.bin",
       [] {
         save_weights();
         return 0;
       },
       {{file_step::write, 0, weights_failure, true},
        {file_step::flush, 0, weights_failure, true},
        {file_step::fsync, 0, weights_failure, true},
        {file_step::close, 0, cannot_close(temporary("weights.tmp")) + weights_failure, true},
        {file_step::rename, 0, rename_failure("weights.tmp", "weights.bin"), false}}},
      // 1: the cases are still to be saved, so the next save tries again.
      {"user_cases.bin",
       [] {
         save_ucases();
         return user_cases_replaced() ? 1 : 0;
       },
       {{file_step::write, 1, ucases_failure, false},
        {file_step::flush, 1, ucases_failure, false},
        {file_step::fsync, 1, ucases_failure, false},
        {file_step::close, 1, cannot_close(temporary("user_cases.tmp")), false},
        {file_step::rename, 1, rename_failure("user_cases.tmp", "user_cases.bin"), false}}},
      {"elements.xml",
       [&] { return write_xml(dir.file("elements.xml")); },
       {{file_step::write, 1, xml_failure(disk_full), true},
        {file_step::flush, 1, xml_failure(io_error), true},
        {file_step::fsync, 1, xml_failure(io_error), true},
        {file_step::close, 1, xml_failure(io_error), true},
        {file_step::rename, 1, xml_failure(io_error), true}}},
  };

  for (const saver& s : savers) {
    for (const step_case& c : s.steps) {
      const std::string previous = "previous " + s.name;
      dir.write(s.name, previous);
      log.clear();
      const auto where = ::testing::Message()
                         << s.name << ", " << step_names[static_cast<int>(c.step)];
      {
        const platform::file_fault_scope fault(c.step, 1);
        EXPECT_EQ(s.save(), c.result) << where;
        EXPECT_TRUE(fault.fired()) << where << ": the save never reached the step";
      }
      EXPECT_EQ(dir.read(s.name), previous) << where;
      if (c.logged.empty()) {
        EXPECT_EQ(log_text(), "") << where;
      } else {
        EXPECT_NE(log_text().find(c.logged), std::string::npos) << where << ": " << log_text();
      }
      if (c.removes_temporary) {
        EXPECT_EQ(files_besides(s.name), std::vector<std::string>{}) << where;
      }
      for (const std::string& left : files_besides(s.name)) std::filesystem::remove(dir.file(left));
      std::filesystem::remove(dir.file(s.name));
    }
    // Without a fault the same save replaces the file.
    dir.write(s.name, "previous");
    log.clear();
    EXPECT_EQ(s.save(), 0) << s.name << ": " << log_text();
    EXPECT_NE(dir.read(s.name), "previous") << s.name;
    std::filesystem::remove(dir.file(s.name));
    replace_user_cases({{0.25f, 0.5f, 0.125f, 0.8f, 0.75f}});
  }
}

TEST(file_fault, OnlyTheNthCallOfTheStepFails) {
  std::FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    const platform::file_fault_scope fault(file_step::write, 2);
    EXPECT_TRUE(platform::flush_to_storage(file));  // another step does not count
    EXPECT_TRUE(platform::write_bytes(file, "a", 1));
    EXPECT_FALSE(fault.fired());
    EXPECT_FALSE(platform::write_bytes(file, "b", 1));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(fault.fired());
    EXPECT_TRUE(platform::write_bytes(file, "c", 1));  // once only
  }
  EXPECT_TRUE(platform::flush_to_storage(file));
  std::rewind(file);
  char bytes[4] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 2u);
  EXPECT_STREQ(bytes, "ac");
  EXPECT_TRUE(platform::close_stream(file));
}

}  // namespace
}  // namespace mnemara
