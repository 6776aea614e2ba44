// mnemara-today and the plug-in as the outside sees them: the host process,
// and the library's exports by name.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/bin_builder.h"
#include "tests/support/run_command.h"
#include "tests/support/settings_fixture.h"
#include "tests/today/fake_running_program.h"
#include "today/home_screen_protocol.h"

namespace mnemara::today {
namespace {

// When MNEMARA_TEST_BINARY_DIR is unset, the binaries are looked for under ./today.
std::string build_path(const std::string& name) {
  const char* build = std::getenv("MNEMARA_TEST_BINARY_DIR");
  return std::string(build ? build : ".") + "/today/" + name;
}

using testing::run_result;

class host_test : public testing::settings_fixture {
 protected:
  // Runs mnemara-today with no display and the settings in the fixture.
  run_result run(const std::string& args, const std::string& language = "C") {
    // The display variables are removed so the program cannot reach a display server. Emptying
    // LC_ALL and LC_MESSAGES leaves LANG alone to pick the language. Standard error is discarded,
    // so only standard output can reach out.
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL= "
        "LC_MESSAGES= LANG=" +
        language + " XDG_CONFIG_HOME=" + dir.file("config") + " " + build_path("mnemara-today") +
        " " + args + " 2>/dev/null";
    return testing::run_command(command);
  }

  // The folder is set in this process's environment before any run, and the child inherits it, so
  // mnemara-today and fake_running_program meet on the same channel.
  testing::channel_folder_scope channel{dir.path()};
};

// A start of 1000000000 is long enough ago that days 0 and 1 are due and day 60000 is not, giving
// a count of 2 in either language.
TEST_F(host_test, PrintShowsTheLineOfTheDataDirectoryInTheSettings) {
  write_config("[General]\npathtodatadir=" + dir.path() + "\n");
  // Started long ago: days 0 and 1 are due, day 60000 is not.
  dir.write("elements.bin", testing::bin_builder()
                                .header(1000000000, 1)
                                .category(0, "root")
                                .element({.tm_t_rpt = 0})
                                .element({.tm_t_rpt = 1})
                                .element({.tm_t_rpt = 60000})
                                .bytes());
  const run_result english = run("--print");
  EXPECT_EQ(english.exit_code, 0);
  EXPECT_EQ(english.out, "Mnemara: reviews for today: 2\n");
  const run_result polish = run("--print", "pl_PL.UTF-8");
  EXPECT_EQ(polish.exit_code, 0);
  EXPECT_EQ(polish.out, "Mnemara: powtórek na dziś: 2\n");
}

TEST_F(host_test, PrintAsksTheRunningProgramWhileTheDatabaseIsLocked) {
  write_config("[General]\npathtodatadir=" + dir.path() + "\n");
  dir.write("elements.bin",
            testing::bin_builder().header(1000000000, 1).category(0, "root").bytes());
  dir.write("lockfile", "");
  // Nothing listens on the channel yet, so the lockfile alone decides the line.
  EXPECT_EQ(run("--print").out, "Mnemara: database locked.\n");
  testing::fake_running_program running("12\n");
  // With the fake program answering, its 12 is printed in place of the locked line, even though
  // the file holds no elements.
  EXPECT_EQ(run("--print").out, "Mnemara: reviews for today: 12\n");
}

TEST_F(host_test, PrintWithoutSettingsLooksInTheDefaultDirectory) {
  // No settings file is written, so the program looks in its default directory and reports that
  // there is no database.
  const run_result result = run("--print", "pl_PL.UTF-8");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out, "Mnemara: brak bazy nauki.\n");
  // An unknown option ends with exit code 2.
  EXPECT_EQ(run("--bogus").exit_code, 2);
}

TEST(Plugin, ExportsItsEntryPointsAndTheDaylightSwitchByName) {
  // RTLD_NOW resolves every symbol at load, so an unresolved dependency makes dlopen fail here and
  // not at a later call.
  void* library = dlopen(build_path("libmnemaratoday.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library, nullptr) << dlerror();
  const auto initialize =
      reinterpret_cast<initialize_custom_item_fn>(dlsym(library, initialize_custom_item_name));
  ASSERT_NE(initialize, nullptr);
  EXPECT_NE(dlsym(library, options_dialog_proc_name), nullptr);
  EXPECT_NE(dlsym(library, item_line_name), nullptr);
  const auto* use_dst = static_cast<const int*>(dlsym(library, "g_bUseDST"));
  ASSERT_NE(use_dst, nullptr);
  // The exported switch starts at 1.
  EXPECT_EQ(*use_dst, 1);

  QWidget home;
  today_list_item disabled{.fEnabled = 0, .cyp = 0};
  // A record marked disabled gets no widget.
  EXPECT_EQ(initialize(&disabled, &home), nullptr);
  // A default-constructed record gets a widget parented to the home screen, with the object name
  // and position checked below.
  today_list_item enabled;
  QWidget* item = initialize(&enabled, &home);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->parentWidget(), &home);
  EXPECT_EQ(item->objectName(), "MnemaraTodayItem");
  EXPECT_EQ(item->pos(), QPoint(0, 0));
  // The library stays loaded: its widget lives as long as the home screen.
}

}  // namespace
}  // namespace mnemara::today
