/*
 * Tests open_data_directory and create_data_directory against the fixture's temporary folder. The
 * table-driven test runs each case with fresh prompt callbacks that record what was opened, asked
 * and told, and that answer as the case says. XDG_DOCUMENTS_DIR points at a usable folder or at a
 * path under a regular file, so the default folder either can or cannot be made. Each case then
 * checks the exit code, which prompts fired and with which folders, the folder left in the
 * settings, and that nothing was created unasked.
 */
#include "app/data_dir_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "tests/support/settings_fixture.h"

namespace mnemara::app {
namespace {

using data_dir_check_test = mnemara::testing::settings_fixture;

// The default folder as the settings store finds it.
std::string stored_default_dir() {
  // Called on each prompt, so the default folder follows the XDG_DOCUMENTS_DIR set for the current
  // case.
  settings defaults;
  default_data_dir(defaults);
  return defaults.pathtodatadir;
}

// What the user was asked and told while the check ran.
struct prompts_record {
  std::vector<std::string> opened;
  std::optional<std::pair<std::string, std::string>> asked_missing;
  std::optional<std::pair<std::string, std::string>> asked;
  std::optional<std::string> gave_up;
};

TEST_F(data_dir_check_test, AMissingFolderIsAskedForThenTheDefaultFolderThenGivingUp) {
  // A regular file that serves both as an entry standing where a folder should be and, as
  // a_file/documents, as a documents folder that can never be created.
  dir.write("a_file", "x");
  using choice = missing_folder_choice;
  struct case_t {
    const char* name;
    std::string folder;
    choice on_missing;
    bool answer_yes;        // to "use the default folder?"
    bool opens;             // a folder that exists opens (else nothing does)
    bool documents_usable;  // the default folder can be created
    // nullopt means the check went on with a folder; 0 and 1 are the expected exit codes.
    std::optional<int> exit_code;
    bool asked_missing;
    bool asked;
    const char* gave_up;  // nullptr: not told
    bool on_default;
  };
  const std::string new_folder = dir.file("new/");
  const std::string deeper = dir.file("missing/deeper/");
  const case_t cases[] = {
      {"existing folder", dir.path(), choice::quit, true, true, true, std::nullopt, false, false,
       nullptr, false},
      {"a missing folder is created when the user says so", new_folder, choice::create, true, true,
       true, std::nullopt, true, false, nullptr, false},
      {"quitting at a missing folder ends with 0 and makes nothing", new_folder, choice::quit, true,
       true, true, 0, true, false, nullptr, false},
      {"a missing folder, the default one instead", new_folder, choice::use_default, true, true,
       true, std::nullopt, true, false, nullptr, true},
      {"the missing default folder is made without asking", default_data_dir(), choice::quit, true,
       true, true, std::nullopt, false, false, nullptr, true},
      {"a file in the way is not missing: the default is offered", dir.file("a_file/"),
       choice::quit, true, true, true, std::nullopt, false, true, nullptr, true},
      {"refusing the default ends with 0", deeper, choice::create, false, true, true, 0, true, true,
       nullptr, true},
      {"the default folder is used", deeper, choice::create, true, true, true, std::nullopt, true,
       true, nullptr, true},
      {"no default folder either", deeper, choice::create, true, true, false, 1, true, true,
       "Directory is not accessible.", true},
      {"a folder that never opens", deeper, choice::create, true, false, true, 1, true, true,
       "Directory is not accessible, I give up.", true},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with neither folder present, so folders made by one case cannot make the
    // next one pass.
    std::filesystem::remove_all(dir.file("documents"));
    std::filesystem::remove_all(dir.file("new"));
    const std::string documents =
        c.documents_usable ? dir.file("documents") : dir.file("a_file/documents");
    setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    const std::string default_dir = documents + "/mnemaradb/";
    settings s;
    s.pathtodatadir = c.folder;
    prompts_record record;
    data_dir_prompts prompts;
    prompts.default_dir = stored_default_dir;
    prompts.open = [&](const std::string& folder) {
      record.opened.push_back(folder);
      // Opening succeeds only for a real folder, and only when the case allows opening at all.
      return c.opens && std::filesystem::is_directory(folder);
    };
    prompts.missing = [&](const std::string& missing, const std::string& default_dir) {
      record.asked_missing.emplace(missing, default_dir);
      return c.on_missing;
    };
    prompts.use_default = [&](const std::string& failed, const std::string& default_dir) {
      record.asked.emplace(failed, default_dir);
      return c.answer_yes;
    };
    prompts.give_up = [&](const char* text) { record.gave_up = text; };

    EXPECT_EQ(open_data_directory(s, text_language::english, prompts), c.exit_code);
    EXPECT_EQ(record.asked_missing.has_value(), c.asked_missing);
    if (record.asked_missing) {
      EXPECT_EQ(*record.asked_missing, std::make_pair(c.folder, default_dir));
    }
    EXPECT_EQ(record.asked.has_value(), c.asked);
    if (record.asked) {
      EXPECT_EQ(*record.asked, std::make_pair(c.folder, default_dir));
    }
    EXPECT_EQ(record.gave_up.has_value(), c.gave_up != nullptr);
    // The texts are compared only when both exist; a mismatch in presence already failed the check
    // above.
    if (record.gave_up && c.gave_up) {
      EXPECT_EQ(*record.gave_up, c.gave_up);
    }
    // The default folder replaces the stored one whenever it was tried, even in the cases that
    // then give up.
    EXPECT_EQ(s.pathtodatadir, c.on_default ? default_dir : c.folder);
    // Only a check that went on must leave an existing folder behind.
    if (!c.exit_code) {
      EXPECT_TRUE(std::filesystem::is_directory(s.pathtodatadir));
    }
    // Nothing is made behind the user's back.
    if (c.on_missing != choice::create || !c.asked_missing) {
      EXPECT_FALSE(std::filesystem::exists(new_folder));
    }
    // Never more than the three tries.
    EXPECT_LE(record.opened.size(), 3u);
  }
}

TEST_F(data_dir_check_test, AFolderIsCreatedWithOrWithoutItsTrailingSlash) {
  // A trailing slash is accepted, and the folder is made without it.
  EXPECT_TRUE(create_data_directory(dir.file("one/")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("one")));
  // An existing folder that could not be opened is not "created".
  EXPECT_FALSE(create_data_directory(dir.file("one/")));
  // "two?" cannot be made; "two" without the last character can.
  dir.write("two?", "");
  EXPECT_TRUE(create_data_directory(dir.file("two?")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("two")));
  // A path whose parent folder is missing cannot be created.
  EXPECT_FALSE(create_data_directory(dir.file("missing/deeper/")));
}

TEST_F(data_dir_check_test, GivingUpSpeaksPolishInAPolishSession) {
  settings s;
  s.pathtodatadir = dir.file("missing/deeper/");
  std::optional<std::string> gave_up;
  // The members in declaration order are default_dir, open, missing, use_default and give_up.
  // Opening never succeeds, so every try fails and the Polish give-up text is expected.
  data_dir_prompts prompts{
      stored_default_dir, [](const std::string&) { return false; },
      [](const std::string&, const std::string&) { return missing_folder_choice::create; },
      [](const std::string&, const std::string&) { return true; },
      [&](const char* text) { gave_up = text; }};
  EXPECT_EQ(open_data_directory(s, text_language::polish, prompts), 1);
  EXPECT_EQ(gave_up, "Katalog jest niedostępny, poddaje się.");
}

}  // namespace
}  // namespace mnemara::app
