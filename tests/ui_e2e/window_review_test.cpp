// The learning window end to end: the real mnemarapad on a virtual X
// display, driven by key presses, and the database it saved on quitting
// read back with mnemara dump. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/bin_builder.h"
#include "tests/support/qt_environment.h"
#include "tests/support/temp_dir.h"

namespace mnemara {
namespace {

const auto* const qt =
    ::testing::AddGlobalTestEnvironment(new testing::qt_environment<QCoreApplication>({}));

// Generous: two cores may be busy building while this runs.
constexpr int window_timeout_ms = 60000;
constexpr int command_timeout_ms = 20000;

QString build_path(const char* name) {
  const char* build = std::getenv("MNEMARA_TEST_BINARY_DIR");
  return QString::fromUtf8(build ? build : ".") + '/' + name;
}

struct run_result {
  bool finished = false;
  int exit_code = -1;
  QString out;
  QString err;
};

// Runs a program to its end, killed after timeout_ms.
run_result run(const QString& program, const QStringList& args,
               const QProcessEnvironment& environment, int timeout_ms = command_timeout_ms) {
  QProcess process;
  process.setProcessEnvironment(environment);
  process.start(program, args);
  run_result result;
  result.finished = process.waitForFinished(timeout_ms);
  if (!result.finished) {
    process.kill();
    process.waitForFinished();
  }
  result.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

// Xvfb on a display it picks itself (-displayfd): no guessing which are free.
class virtual_display {
 public:
  virtual_display() {
    server_.setProcessChannelMode(QProcess::SeparateChannels);
    server_.start("Xvfb", {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1280x1024x24"});
    while (!server_.canReadLine() && server_.waitForReadyRead(window_timeout_ms)) {
    }
    const QString number = QString::fromUtf8(server_.readLine()).trimmed();
    if (!number.isEmpty()) name_ = ':' + number;
  }
  ~virtual_display() {
    server_.terminate();
    if (!server_.waitForFinished(10000)) server_.kill();
    server_.waitForFinished();
  }
  virtual_display(const virtual_display&) = delete;
  virtual_display& operator=(const virtual_display&) = delete;

  const QString& name() const { return name_; }  // empty when Xvfb did not start

 private:
  QProcess server_;
  QString name_;
};

// Started ten days ago; one element, due five days ago.
constexpr std::uint16_t old_due_day = 5;
constexpr std::uint16_t old_repetitions = 2;

void write_database(const testing::temp_dir& dir) {
  std::filesystem::create_directories(dir.file("db"));
  const auto start = static_cast<std::uint32_t>(std::time(nullptr) - 10 * 86400);
  dir.write("db/elements.bin", testing::bin_builder()
                                   .header(start, 1)
                                   .category(0, "root")
                                   .element({.tm_t_rpt = old_due_day,
                                             .stm_t_rpt = 2,
                                             .id = 1,
                                             .q = "capital of Peru",
                                             .a = "Lima",
                                             .l_ivl = 3,
                                             .rl_l_ivl = 3,
                                             .ivl = 3,
                                             .rp = old_repetitions,
                                             .gr = 3})
                                   .bytes());
}

TEST(WindowEndToEnd, AScheduledReviewGradedFourIsSavedWhenTheWindowQuits) {
  for (const char* tool : {"Xvfb", "xdotool"}) {
    if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
  }
  testing::temp_dir dir;
  write_database(dir);
  std::filesystem::create_directories(dir.file("config/Mnemara"));
  dir.write("config/Mnemara/Mnemara.conf",
            "[General]\npathtodatadir=" + dir.file("db/") + "\nblockbuttons=0\n");
  std::filesystem::create_directories(dir.file("run"));
  std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);

  virtual_display display;
  ASSERT_FALSE(display.name().isEmpty()) << "Xvfb did not start";
  QProcessEnvironment x = QProcessEnvironment::systemEnvironment();
  x.remove("WAYLAND_DISPLAY");
  x.remove("QT_QPA_PLATFORM");
  x.insert("DISPLAY", display.name());

  QProcessEnvironment pad = x;
  pad.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
  pad.insert("XDG_DOCUMENTS_DIR", QString::fromStdString(dir.file("documents")));
  // Its own single-instance channel, away from a copy the user runs.
  pad.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.file("run")));
  pad.insert("LANG", "C");
  pad.insert("LC_ALL", "C");
  // Sanitizer builds: Qt's platform plug-in keeps a D-Bus connection it never
  // frees; leaks of the window's own code still fail the run.
  dir.write("leaks.supp", "leak:libdbus-1.so\n");
  pad.insert("LSAN_OPTIONS", pad.value("LSAN_OPTIONS") +
                                 ":suppressions=" + QString::fromStdString(dir.file("leaks.supp")));
  QProcess mnemarapad;
  mnemarapad.setProcessEnvironment(pad);
  mnemarapad.start(build_path("ui/mnemarapad"), {});
  ASSERT_TRUE(mnemarapad.waitForStarted(window_timeout_ms));
  const auto window_output = [&] {
    return "mnemarapad said: " + mnemarapad.readAllStandardError().toStdString();
  };

  const run_result found =
      run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Mnemara$"}, x,
          window_timeout_ms);
  ASSERT_TRUE(found.finished && found.exit_code == 0) << "no window; " << window_output();
  const QString window = found.out.split('\n').first();
  ASSERT_EQ(run("xdotool", {"windowfocus", "--sync", window}, x).exit_code, 0);

  // "Do scheduled reviews" has the focus: Return starts the review, and the
  // title counts the one due element.
  ASSERT_EQ(run("xdotool", {"key", "Return"}, x).exit_code, 0);
  ASSERT_EQ(
      run("xdotool", {"search", "--sync", "--name", "^Mnemara \\(1\\)$"}, x, window_timeout_ms)
          .exit_code,
      0)
      << "the review did not start; " << window_output();
  // Space shows the answer, 4 grades it; the title no longer counts it.
  ASSERT_EQ(run("xdotool", {"key", "space", "4"}, x).exit_code, 0);
  ASSERT_EQ(
      run("xdotool", {"search", "--sync", "--name", "^Mnemara( \\(0\\))?$"}, x, window_timeout_ms)
          .exit_code,
      0)
      << "the grade was not taken; " << window_output();

  ASSERT_EQ(run("xdotool", {"key", "ctrl+q"}, x).exit_code, 0);
  ASSERT_TRUE(mnemarapad.waitForFinished(window_timeout_ms)) << "it did not quit";
  EXPECT_EQ(mnemarapad.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(mnemarapad.exitCode(), 0) << window_output();

  const run_result dump = run(build_path("cli/mnemara"),
                              {"dump", "--json", QString::fromStdString(dir.file("db/"))}, pad);
  ASSERT_EQ(dump.exit_code, 0) << dump.err.toStdString();
  const auto database = nlohmann::json::parse(dump.out.toStdString());
  ASSERT_EQ(database["elements"].size(), 1u);
  const auto& element = database["elements"][0];
  EXPECT_EQ(element["rp"], old_repetitions + 1);
  EXPECT_EQ(element["gr"], 4);
  EXPECT_GT(element["tm_t_rpt"], 10);  // after today (day 9 or 10)
  EXPECT_GT(element["ivl"], 0);
}

}  // namespace
}  // namespace mnemara
