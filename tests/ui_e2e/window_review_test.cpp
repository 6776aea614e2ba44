// The learning window end to end: the real mnemarapad on a virtual X
// display, driven by key presses, and the database it saved on quitting
// read back with mnemara dump. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>

#include <signal.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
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

// The window on its own display, with its own settings and data directory.
class window_e2e : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "xdotool"}) {
      if (QStandardPaths::findExecutable(tool).isEmpty())
        GTEST_SKIP() << tool << " is not installed";
    }
    std::filesystem::create_directories(dir.file("db"));
    std::filesystem::create_directories(dir.file("config/Mnemara"));
    dir.write("config/Mnemara/Mnemara.conf",
              "[General]\npathtodatadir=" + dir.file("db/") + "\nblockbuttons=0\n");
    std::filesystem::create_directories(dir.file("run"));
    std::filesystem::permissions(dir.file("run"), std::filesystem::perms::owner_all);

    display = std::make_unique<virtual_display>();
    ASSERT_FALSE(display->name().isEmpty()) << "Xvfb did not start";
    x = QProcessEnvironment::systemEnvironment();
    x.remove("WAYLAND_DISPLAY");
    x.remove("QT_QPA_PLATFORM");
    x.insert("DISPLAY", display->name());

    pad = x;
    pad.insert("XDG_CONFIG_HOME", QString::fromStdString(dir.file("config")));
    pad.insert("XDG_DOCUMENTS_DIR", QString::fromStdString(dir.file("documents")));
    // Its own single-instance channel, away from a copy the user runs.
    pad.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.file("run")));
    pad.insert("LANG", "C");
    pad.insert("LC_ALL", "C");
    // Sanitizer builds: Qt's platform plug-in keeps a D-Bus connection it never
    // frees; leaks of the window's own code still fail the run.
    dir.write("leaks.supp", "leak:libdbus-1.so\n");
    pad.insert("LSAN_OPTIONS", pad.value("LSAN_OPTIONS") + ":suppressions=" +
                                   QString::fromStdString(dir.file("leaks.supp")));
  }

  void start() {
    mnemarapad.setProcessEnvironment(pad);
    mnemarapad.start(build_path("ui/mnemarapad"), {});
    ASSERT_TRUE(mnemarapad.waitForStarted(window_timeout_ms));
  }

  std::string window_output() {
    return "mnemarapad said: " + mnemarapad.readAllStandardError().toStdString();
  }

  // The visible window whose title matches the pattern, given the focus.
  QString find_window(const QString& title_pattern) {
    const run_result found =
        run("xdotool", {"search", "--sync", "--onlyvisible", "--name", title_pattern}, x,
            window_timeout_ms);
    if (!found.finished || found.exit_code != 0) return {};
    const QString window = found.out.split('\n').first();
    run("xdotool", {"windowfocus", "--sync", window}, x);
    return window;
  }

  bool title_shows(const QString& pattern) {
    return run("xdotool", {"search", "--sync", "--name", pattern}, x, window_timeout_ms)
               .exit_code == 0;
  }

  bool keys(const QStringList& names) {
    return run("xdotool", QStringList{"key"} + names, x).exit_code == 0;
  }

  nlohmann::json dump() {
    const run_result result = run(build_path("cli/mnemara"),
                                  {"dump", "--json", QString::fromStdString(dir.file("db/"))}, pad);
    EXPECT_EQ(result.exit_code, 0) << result.err.toStdString();
    return result.exit_code == 0 ? nlohmann::json::parse(result.out.toStdString())
                                 : nlohmann::json::object();
  }

  // "Do scheduled reviews" has the focus: Return starts the review, and the
  // title counts the one due element; Space shows the answer, 4 grades it.
  void grade_the_due_element() {
    ASSERT_FALSE(find_window("^Mnemara$").isEmpty()) << "no window; " << window_output();
    ASSERT_TRUE(keys({"Return"}));
    ASSERT_TRUE(title_shows("^Mnemara \\(1\\)$"))
        << "the review did not start; " << window_output();
    ASSERT_TRUE(keys({"space", "4"}));
    ASSERT_TRUE(title_shows("^Mnemara( \\(0\\))?$"))
        << "the grade was not taken; " << window_output();
  }

  testing::temp_dir dir;
  std::unique_ptr<virtual_display> display;
  QProcessEnvironment x;
  QProcessEnvironment pad;
  QProcess mnemarapad;
};

void expect_graded_four(const nlohmann::json& database) {
  ASSERT_EQ(database["elements"].size(), 1u);
  const auto& element = database["elements"][0];
  EXPECT_EQ(element["rp"], old_repetitions + 1);
  EXPECT_EQ(element["gr"], 4);
  EXPECT_GT(element["tm_t_rpt"], 10);  // after today (day 9 or 10)
  EXPECT_GT(element["ivl"], 0);
}

TEST_F(window_e2e, AScheduledReviewGradedFourIsSavedWhenTheWindowQuits) {
  write_database(dir);
  start();
  grade_the_due_element();
  ASSERT_EQ(run("xdotool", {"key", "ctrl+q"}, x).exit_code, 0);
  ASSERT_TRUE(mnemarapad.waitForFinished(window_timeout_ms)) << "it did not quit";
  EXPECT_EQ(mnemarapad.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(mnemarapad.exitCode(), 0) << window_output();
  expect_graded_four(dump());
}

TEST_F(window_e2e, AGradeSurvivesKillNineAfterAnIdlePause) {
  write_database(dir);
  const auto written = std::filesystem::last_write_time(dir.file("db/elements.bin"));
  start();
  grade_the_due_element();
  // Idle now: the save comes within seconds; only its file is waited for.
  QElapsedTimer waited;
  waited.start();
  while (std::filesystem::last_write_time(dir.file("db/elements.bin")) == written &&
         waited.elapsed() < window_timeout_ms)
    QThread::msleep(50);
  ASSERT_LT(waited.elapsed(), window_timeout_ms) << "never saved; " << window_output();
  ::kill(static_cast<pid_t>(mnemarapad.processId()), SIGKILL);
  ASSERT_TRUE(mnemarapad.waitForFinished(window_timeout_ms));
  expect_graded_four(dump());
}

TEST_F(window_e2e, ADamagedDatabaseIsExplainedAndItsBackupOpens) {
  write_database(dir);
  std::filesystem::create_directories(dir.file("db/backups"));
  const std::string whole = dir.read("db/elements.bin");
  dir.write("db/backups/elements-2026-12-01.bin", whole);
  dir.write("db/elements.bin", whole.substr(0, whole.size() - 4));
  start();
  ASSERT_FALSE(find_window("^Damaged Database$").isEmpty()) << "no box; " << window_output();
  // Its default button opens the backup.
  ASSERT_TRUE(keys({"Return"}));
  ASSERT_FALSE(find_window("^Mnemara$").isEmpty()) << "no window; " << window_output();
  ASSERT_TRUE(keys({"ctrl+q"}));
  ASSERT_TRUE(mnemarapad.waitForFinished(window_timeout_ms)) << "it did not quit";
  EXPECT_EQ(mnemarapad.exitCode(), 0) << window_output();
  EXPECT_EQ(dump()["elements"].size(), 1u);
}

}  // namespace
}  // namespace mnemara
