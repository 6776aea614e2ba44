/*
 * Drives open_data_directory through a table of cases, with recording callbacks in place of
 * dialogs: open tries a folder, use_default offers the default folder after a failure, and give_up
 * shows the last message. Each case checks the returned exit code, which questions were asked, the
 * folder left in the settings and how many opens were tried. create_data_directory and the Polish
 * give-up text are checked on their own.
 */
#include "ui/data_dir_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/settings_fixture.h"

namespace mnemara {
namespace {

using data_dir_check_test = testing::settings_fixture;

// What the user was asked and told while the check ran.
struct prompts_record {
  // Every folder passed to open, in order.
  std::vector<std::string> opened;
  // The failed folder and the offered default, set only if use_default was called.
  std::optional<std::pair<std::string, std::string>> asked;
  std::optional<std::string> gave_up;
};

TEST_F(data_dir_check_test, ThreeTriesThenTheDefaultFolderThenGivingUp) {
  // A regular file, so no folder can be created beneath it; the "no default folder either" case
  // puts the documents folder inside it.
  dir.write("a_file", "x");
  struct case_t {
    const char* name;
    std::string folder;
    bool answer_yes;
    bool opens;             // a folder that exists opens (else nothing does)
    bool documents_usable;  // the default folder can be created
    // nullopt means start-up goes on; 0 and 1 are the codes it ends with.
    std::optional<int> exit_code;
    bool asked;
    const char* gave_up;  // nullptr: not told
    bool on_default;
  };
  const case_t cases[] = {
      {"existing folder", dir.path(), true, true, true, std::nullopt, false, nullptr, false},
      {"missing folder is created", dir.file("new/"), true, true, true, std::nullopt, false,
       nullptr, false},
      {"refusing the default ends with 0", dir.file("missing/deeper/"), false, true, true, 0, true,
       nullptr, true},
      {"the default folder is used", dir.file("missing/deeper/"), true, true, true, std::nullopt,
       true, nullptr, true},
      {"no default folder either", dir.file("missing/deeper/"), true, true, false, 1, true,
       "Directory is not accessible.", true},
      {"a folder that never opens", dir.file("missing/deeper/"), true, false, true, 1, true,
       "Directory is not accessible, I give up.", true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts with no documents or new folder, so a folder made by an earlier case cannot
    // make a later one pass.
    std::filesystem::remove_all(dir.file("documents"));
    std::filesystem::remove_all(dir.file("new"));
    const std::string documents =
        c.documents_usable ? dir.file("documents") : dir.file("a_file/documents");
    // The default folder is derived from this variable, overwritten for each case: documents +
    // "/mnemaradb/".
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    const std::string default_dir = documents + "/mnemaradb/";
    settings s;
    s.pathtodatadir = c.folder;
    prompts_record record;
    data_dir_prompts prompts;
    prompts.open = [&](const std::string& folder) {
      record.opened.push_back(folder);
      // Opening succeeds only where the case allows it and the folder really exists, so a created
      // folder opens and a missing one does not.
      return c.opens && std::filesystem::is_directory(folder);
    };
    prompts.use_default = [&](const std::string& failed, const std::string& default_dir) {
      record.asked.emplace(failed, default_dir);
      return c.answer_yes;
    };
    prompts.give_up = [&](const char* text) { record.gave_up = text; };

    EXPECT_EQ(open_data_directory(s, text_language::english, prompts), c.exit_code);
    EXPECT_EQ(record.asked.has_value(), c.asked);
    if (record.asked) {
      EXPECT_EQ(record.asked->first, c.folder);
      EXPECT_EQ(record.asked->second, default_dir);
    }
    EXPECT_EQ(record.gave_up.has_value(), c.gave_up != nullptr);
    if (record.gave_up && c.gave_up) {
      EXPECT_EQ(*record.gave_up, c.gave_up);
    }
    // Refusing the default still leaves the default path in the settings, as the third case
    // expects.
    EXPECT_EQ(s.pathtodatadir, c.on_default ? default_dir : c.folder);
    // When start-up goes on, the folder kept in the settings must exist on disk.
    if (!c.exit_code) {
      EXPECT_TRUE(std::filesystem::is_directory(s.pathtodatadir));
    }
    // Never more than the three tries.
    EXPECT_LE(record.opened.size(), 3u);
  }
}

TEST_F(data_dir_check_test, AFolderIsCreatedWithOrWithoutItsTrailingSlash) {
  EXPECT_TRUE(create_data_directory(dir.file("one/")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("one")));
  // An existing folder that could not be opened is not "created".
  EXPECT_FALSE(create_data_directory(dir.file("one/")));
  // "two?" cannot be made; "two" without the last character can.
  dir.write("two?", "");
  EXPECT_TRUE(create_data_directory(dir.file("two?")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("two")));
  // The parent "missing" does not exist, so nothing is created and false comes back.
  EXPECT_FALSE(create_data_directory(dir.file("missing/deeper/")));
}

TEST_F(data_dir_check_test, GivingUpSpeaksPolishInAPolishSession) {
  settings s;
  s.pathtodatadir = dir.file("missing/deeper/");
  std::optional<std::string> gave_up;
  // The three callbacks in field order: open never succeeds, the default is accepted, and the
  // give-up text is recorded.
  data_dir_prompts prompts{[](const std::string&) { return false; },
                           [](const std::string&, const std::string&) { return true; },
                           [&](const char* text) { gave_up = text; }};
  EXPECT_EQ(open_data_directory(s, text_language::polish, prompts), 1);
  EXPECT_EQ(gave_up, "Katalog jest niedostępny, poddaje się.");
}

}  // namespace
}  // namespace mnemara
