// mnemarapad on a 1,000,000-element database against the core alone, in the
// same run: start-up to the first painted banner against lu_init, a grade up
// to the next question painted against next_element + grade_element (also
// with saves forced during the grades, as saving as you go makes them), the
// resident memory of a running mnemarapad against `mnemara status`, the
// delay of a grade key pressed while a save runs, and a question with a
// 4000x3000 JPEG against one without (--pictures-only runs that alone).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bench/generated_database.h"
#include "bench/ratio_report.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/lifecycle.h"
#include "core/queue.h"
#include "core/scheduling.h"
#include "core/today.h"
#include "instance/channel.h"
#include "predict/prediction.h"
#include "session/save_schedule.h"
#include "settings/settings.h"
#include "ui/main_window.h"
#include "ui/media_strip.h"
#include "ui/review_button.h"
#include "ui/review_pane.h"
#include "ui/shell.h"

namespace mnemara::bench {
namespace {

using clock_type = std::chrono::steady_clock;

constexpr int repetitions = 7;
constexpr std::uint32_t due_elements = 100'000;
// Grades per round; the rounds of the window and of the core alternate.
constexpr int grades_per_round = 1'000;
constexpr int grade_rounds = 3;
// Saves forced in a round of grades with saving on: three within it. A
// person's pace makes one a minute at most; each writes the whole
// database (some 100 MB) and waits for the disk.
constexpr int grades_between_saves = 250;
constexpr int save_trials = 7;
constexpr double mib = 1024.0 * 1024.0;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "window_bench: %s\n", what);
  std::exit(2);
}

std::string make_temp_dir(const char* name) {
  std::string pattern = (std::filesystem::temp_directory_path() / name).string() + "-XXXXXX";
  if (!mkdtemp(pattern.data())) die("cannot create a temporary directory");
  return pattern;
}

// The settings and the single-instance socket of this run, away from the
// user's: set before QApplication, inherited by the child processes.
struct private_environment {
  std::string config_home = make_temp_dir("mnemara-bench-config");
  std::string runtime_dir = make_temp_dir("mnemara-bench-runtime");
  private_environment() {
    setenv("XDG_CONFIG_HOME", config_home.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime_dir.c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  }
  ~private_environment() {
    std::error_code ignored;
    std::filesystem::remove_all(config_home, ignored);
    std::filesystem::remove_all(runtime_dir, ignored);
  }
};

// Today is day 4,000 of the database by the real clock, since the child
// processes read it too; 100,000 elements due over the last 30 days.
database_shape real_clock_due_shape() {
  const auto time_of_start = static_cast<std::uint32_t>(std::time(nullptr)) - 4'000u * 86'400u;
  db.time_of_start = time_of_start;
  return due_shape(time_of_start, get_today(), due_elements);
}

const generated_database& due_database() {
  static const generated_database database{real_clock_due_shape()};
  return database;
}

// The data directory in the settings file mnemarapad reads; the buttons
// are not blocked, since their delay is a wait and no work.
void write_settings() {
  settings s;
  s.pathtodatadir = due_database().dir();
  s.blockbuttons = 0;
  if (!save_settings(s)) die("cannot write the settings file");
}

// Set by the first paint of the question pane's text area.
class paint_watch : public QObject {
 public:
  paint_watch() { QApplication::instance()->installEventFilter(this); }
  ~paint_watch() override { QApplication::instance()->removeEventFilter(this); }
  bool painted = false;
  clock_type::time_point painted_at;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted) {
      const QObject* parent = watched->parent();
      if (parent && parent->objectName() == QLatin1String("question")) {
        painted = true;
        painted_at = clock_type::now();
      }
    }
    return false;
  }
};

bool wait_for_paint(const paint_watch& watch) {
  const auto deadline = clock_type::now() + std::chrono::seconds(10);
  while (!watch.painted) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (clock_type::now() > deadline) return false;
  }
  return true;
}

shell_options bench_shell_options() {
  shell_options options;
  options.single_instance = false;
  return options;
}

// The shell's own start, as mnemarapad's main runs it, up to the banner's
// first paint; the window then goes without closing, so nothing is saved.
void window_start_up(benchmark::State& state) {
  due_database();
  for (auto _ : state) {
    {
      paint_watch watch;
      shell pad(bench_shell_options());
      if (pad.start()) {
        state.SkipWithError("the window did not start");
        break;
      }
      if (!wait_for_paint(watch)) {
        state.SkipWithError("the banner was never painted");
        break;
      }
    }
    discard_database();
  }
}
BENCHMARK(window_start_up)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

void lu_init_alone(benchmark::State& state) {
  const std::string dir = due_database().dir();
  for (auto _ : state) {
    if (lu_init(dir.c_str()) & lu_not_accessible) {
      state.SkipWithError("lu_init failed");
      break;
    }
    discard_database();
  }
}
BENCHMARK(lu_init_alone)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The children read the real clock: the due part must be today's.
void check_due_count() {
  if (lu_init(due_database().dir().c_str()) & lu_not_accessible) die("lu_init failed");
  if (count_due(0, nullptr) != due_elements) die("the day changed while the database was made");
  discard_database();
}

double seconds_since(clock_type::time_point start) {
  return std::chrono::duration<double>(clock_type::now() - start).count();
}

// The training the window schedules after each new screen is dropped
// unrun: it is no part of the grade.
void drop_training(main_window& window) {
  QCoreApplication::removePostedEvents(&window, QEvent::MetaCall);
}

void click(main_window& window, screen_control control) {
  QAbstractButton* button = window.button(control);
  if (!button->isVisible() || !button->isEnabled()) die("a button the review needs is not there");
  button->click();
}

// Grade 4 by its button, up to the next question's first paint; the answer
// is shown before, untimed. With save_every, the database is saved after
// every save_every-th question is painted, as saving as you go does at its
// pause (the save is no part of a grade; what it leaves behind is).
void window_grades(std::vector<double>& seconds, int save_every = 0) {
  paint_watch watch;
  shell pad(bench_shell_options());
  if (pad.start() || !wait_for_paint(watch)) die("the window did not start");
  main_window& window = pad.window();
  click(window, screen_control::scheduled_button);
  if (pad.screen().state() != ScreenState::Scheduled) die("no scheduled review");
  for (int i = 0; i < grades_per_round; ++i) {
    click(window, screen_control::ok_button);
    drop_training(window);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    watch.painted = false;
    const auto start = clock_type::now();
    click(window, screen_control::grade_4);
    drop_training(window);
    if (!wait_for_paint(watch)) die("the next question was never painted");
    seconds.push_back(seconds_since(start));
    if (pad.screen().state() != ScreenState::Scheduled) die("the review ended early");
    if (save_every > 0 && i % save_every == save_every - 1 &&
        !pad.session().save(save_schedule::now()))
      die("the save failed");
  }
}

// The saves of a round with saving on wrote its grades: the next round
// starts from the generated database again.
class kept_database {
 public:
  kept_database() { std::filesystem::copy_file(bin(), kept(), overwrite); }
  void restore() const {
    std::filesystem::copy_file(kept(), bin(), overwrite);
    for (const char* written : {"queue.txt", "weights.bin", "user_cases.bin", "backups"})
      std::filesystem::remove_all(due_database().dir() + "/" + written);
  }

 private:
  static std::string bin() { return due_database().dir() + "/elements.bin"; }
  static std::string kept() { return due_database().dir() + "/elements.kept"; }
  static constexpr auto overwrite = std::filesystem::copy_options::overwrite_existing;
};

// A grade key pressed while a save runs: another thread posts the key a
// little after the save has begun (the event queue takes it from any
// thread); the time from the post to the next question's first paint.
std::vector<double> keys_during_saves(int trials) {
  std::vector<double> seconds;
  paint_watch watch;
  shell pad(bench_shell_options());
  if (pad.start() || !wait_for_paint(watch)) die("the window did not start");
  main_window& window = pad.window();
  click(window, screen_control::scheduled_button);
  for (int t = 0; t < trials; ++t) {
    click(window, screen_control::ok_button);
    drop_training(window);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QWidget* grade = window.widget(screen_control::grade_4);
    grade->setFocus();
    watch.painted = false;
    std::atomic<bool> saving{false};
    clock_type::time_point posted;
    // Made here: an event's first making sets up Qt's keyboard device, which
    // belongs to this thread.
    auto* key = new QKeyEvent(QEvent::KeyPress, Qt::Key_4, Qt::NoModifier, "4");
    std::thread presser([&] {
      while (!saving) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      posted = clock_type::now();
      QCoreApplication::postEvent(grade, key);
    });
    saving = true;
    const bool saved = pad.session().save(save_schedule::now());
    presser.join();
    if (!saved) die("the save failed");
    drop_training(window);
    if (!wait_for_paint(watch)) die("the next question was never painted");
    seconds.push_back(std::chrono::duration<double>(watch.painted_at - posted).count());
  }
  return seconds;
}

// --- A question with a large picture ------------------------------------------

constexpr std::uint32_t picture_items = 60;
constexpr QSize picture_size(4000, 3000);

// Every other item shows a 4000x3000 JPEG of its own file, so that none
// comes from the cache.
const generated_database& picture_database() {
  static const generated_database database{[] {
    database_shape shape = real_clock_due_shape();
    shape.elements = picture_items;
    shape.due_elements = picture_items;
    return shape;
  }()};
  return database;
}

void write_picture_files(const std::string& dir) {
  QImage image(picture_size, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, picture_size.width(), picture_size.height());
  gradient.setColorAt(0, Qt::darkBlue);
  gradient.setColorAt(1, Qt::yellow);
  painter.fillRect(image.rect(), gradient);
  for (int i = 0; i < 200; ++i)
    painter.drawEllipse(QPoint(i * 97 % 4000, i * 61 % 3000), 40 + i % 90, 30 + i % 70);
  painter.end();
  const QString first = QString::fromStdString(dir + "pics/0.jpg");
  std::filesystem::create_directories(dir + "pics");
  if (!image.save(first, "JPEG", 85)) die("cannot write the JPEG");
  for (std::uint32_t i = 1; i < picture_items; ++i)
    std::filesystem::copy_file(first.toStdString(), dir + "pics/" + std::to_string(i) + ".jpg");
}

void add_pictures_to_questions(const std::string& dir) {
  if (lu_init(dir.c_str()) & lu_not_accessible) die("lu_init failed");
  int i = 0;
  for (element* e = db.element_list; e; e = e->next, ++i) {
    if (i % 2 == 0) continue;
    e->q = std::string(e->q.view()) + "<img>pics/" + std::to_string(i) + ".jpg</img>";
  }
  if (lu_deinit(0) != 0) die("cannot save the picture database");
  write_picture_files(dir);
}

// Set by the first paint of the question's pictures once they are there.
class picture_paint_watch : public QObject {
 public:
  explicit picture_paint_watch(review_pane& pane) : pane_(pane) {
    pane.strip()->installEventFilter(this);
  }
  bool painted = false;
  clock_type::time_point painted_at;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted && pane_.has_pictures() &&
        pane_.pictures_settled()) {
      painted = true;
      painted_at = clock_type::now();
    }
    return false;
  }

 private:
  review_pane& pane_;
};

struct picture_timings {
  std::vector<double> text_with, text_without, picture;
};

// Grade 4 up to the next question's text painted, and up to its picture
// painted when it has one.
picture_timings picture_grades() {
  settings s;
  s.pathtodatadir = picture_database().dir();
  s.blockbuttons = 0;
  if (!save_settings(s)) die("cannot write the settings file");
  picture_timings out;
  paint_watch watch;
  shell pad(bench_shell_options());
  if (pad.start() || !wait_for_paint(watch)) die("the window did not start");
  main_window& window = pad.window();
  review_pane& question = *window.pane_of(pane::question);
  picture_paint_watch picture(question);
  click(window, screen_control::scheduled_button);
  while (pad.screen().state() == ScreenState::Scheduled) {
    click(window, screen_control::ok_button);
    drop_training(window);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    watch.painted = false;
    picture.painted = false;
    const auto start = clock_type::now();
    click(window, screen_control::grade_4);
    drop_training(window);
    if (pad.screen().state() != ScreenState::Scheduled) break;
    if (!wait_for_paint(watch)) die("the next question was never painted");
    const double text = std::chrono::duration<double>(watch.painted_at - start).count();
    if (!question.has_pictures()) {
      out.text_without.push_back(text);
      continue;
    }
    out.text_with.push_back(text);
    const auto deadline = clock_type::now() + std::chrono::seconds(10);
    while (!picture.painted && clock_type::now() < deadline)
      QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!picture.painted) die("the picture was never painted");
    out.picture.push_back(std::chrono::duration<double>(picture.painted_at - start).count());
  }
  return out;
}

ratio_line picture_ratio(const picture_timings& t) {
  ratio_line line{"question text painted, with / without a 4000x3000 JPEG", "", std::nullopt, 1.25};
  if (t.text_with.empty() || t.text_without.empty()) return line;
  const spread with = spread_of(t.text_with);
  const spread without = spread_of(t.text_without);
  char figures[64];
  std::snprintf(figures, sizeof figures, "%.1f / %.1f us (median)", with.median * 1e6,
                without.median * 1e6);
  line.measured = figures;
  line.ratio = with.median / without.median;
  return line;
}

void print_picture_figures(const picture_timings& t) {
  if (t.picture.empty()) return;
  const spread picture = spread_of(t.picture);
  std::printf("the picture painted after the grade: median %.1f ms, worst %.1f ms of %zu\n",
              picture.median * 1e3, *std::max_element(t.picture.begin(), t.picture.end()) * 1e3,
              t.picture.size());
}

// --- Memory of the running program against `mnemara status` -------------------

// A forked child's peak resident memory starts from its parent's (exec
// keeps the old figure), and this process holds a loaded database: the
// children are started by a fresh copy of this binary, which stays small.
constexpr const char* launcher_flag = "--launch-measured";

// The launcher: starts the program, prints its process id, waits for it and
// prints its exit code (-1: killed) and peak resident memory in kB.
int launch_measured(char** argv) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen("/dev/null", "w", stdout)) ::_exit(127);
    ::execv(argv[0], argv);
    ::_exit(127);
  }
  if (pid < 0) return 2;
  std::printf("%d\n", static_cast<int>(pid));
  std::fflush(stdout);
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return 2;
  std::printf("%d %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss);
  return 0;
}

class measured_child {
 public:
  explicit measured_child(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    launcher_ = ::fork();
    if (launcher_ == 0) {
      ::dup2(fds[1], STDOUT_FILENO);
      std::vector<char*> argv{const_cast<char*>("window_bench"), const_cast<char*>(launcher_flag)};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv("/proc/self/exe", argv.data());
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = fds[0];
    if (launcher_ > 0) pid_ = std::atoi(read_line().c_str());
  }
  ~measured_child() {
    if (out_ >= 0) ::close(out_);
    if (launcher_ > 0) ::waitpid(launcher_, nullptr, 0);
  }
  measured_child(const measured_child&) = delete;
  measured_child& operator=(const measured_child&) = delete;

  pid_t pid() const { return pid_; }

  // The exit code and the peak resident bytes, once the program has ended.
  std::optional<std::pair<int, std::uint64_t>> wait() {
    int code = 0;
    long kb = 0;
    if (pid_ <= 0 || std::sscanf(read_line().c_str(), "%d %ld", &code, &kb) != 2)
      return std::nullopt;
    return std::pair{code, static_cast<std::uint64_t>(kb) * 1024};
  }

 private:
  std::string read_line() {
    std::string line;
    char c = 0;
    while (out_ >= 0 && ::read(out_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }

  pid_t launcher_ = -1;
  pid_t pid_ = -1;
  int out_ = -1;
};

std::optional<std::uint64_t> status_bytes(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string key = std::string(field) + ":";
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size())) * 1024;  // kB
  }
  return std::nullopt;
}

struct child_memory {
  std::uint64_t resident = 0;  // VmRSS once up (the window) or peak (status)
  std::uint64_t peak = 0;      // over its whole life
};

std::optional<child_memory> status_memory() {
  measured_child status({MNEMARA_CLI, "status", "--data", due_database().dir()});
  const auto ended = status.wait();
  if (!ended || ended->first != 0) return std::nullopt;
  return child_memory{ended->second, ended->second};
}

// Up once its channel answers the due count, which it does only with the
// database open and the window shown; the deferred start-up work (the
// prediction engine) is given time to finish. SIGTERM then closes it as a
// logout does, saving.
std::optional<child_memory> window_memory() {
  measured_child pad({MNEMARA_PAD});
  if (pad.pid() <= 0) return std::nullopt;
  const auto deadline = clock_type::now() + std::chrono::seconds(120);
  std::optional<int> due;
  while (!due && clock_type::now() < deadline && ::kill(pad.pid(), 0) == 0) {
    due = ask_running_due_count(300);
    if (!due) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (due) std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::optional<std::uint64_t> resident = status_bytes(pad.pid(), "VmRSS");
  ::kill(pad.pid(), SIGTERM);
  const auto ended = pad.wait();
  if (!due) std::fprintf(stderr, "window_bench: mnemarapad never answered its channel\n");
  if (!ended || ended->first != 0)
    std::fprintf(stderr, "window_bench: mnemarapad did not end with 0 on SIGTERM\n");
  if (!due || !resident || !ended || ended->first != 0) return std::nullopt;
  if (*due != static_cast<int>(due_elements))
    std::fprintf(stderr, "window_bench: mnemarapad says %d due\n", *due);
  return child_memory{*resident, ended->second};
}

ratio_line memory_ratio(const std::optional<child_memory>& pad,
                        const std::optional<child_memory>& status) {
  ratio_line line{"mnemarapad RSS / (1.2 x status + 40 MiB)", "child failed", std::nullopt, 1.0};
  if (!pad || !status) return line;
  const double allowance = 1.2 * static_cast<double>(status->resident) + 40 * mib;
  char figures[64];
  std::snprintf(figures, sizeof figures, "%.1f / %.1f MiB",
                static_cast<double>(pad->resident) / mib,
                static_cast<double>(status->resident) / mib);
  line.measured = figures;
  line.ratio = static_cast<double>(pad->resident) / allowance;
  return line;
}

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara::bench;
  if (argc >= 3 && std::string_view(argv[1]) == launcher_flag) return launch_measured(argv + 2);
  const private_environment environment;
  QApplication app(argc, argv);
  const bool pictures_only = argc >= 2 && std::string_view(argv[1]) == "--pictures-only";
  add_pictures_to_questions(picture_database().dir());
  const picture_timings pictures = picture_grades();
  if (pictures_only) {
    print_ratio_table({picture_ratio(pictures)});
    print_picture_figures(pictures);
    return 0;
  }
  if (!initialize_benchmarks(argc, argv)) return 1;
  const auto& database = due_database();
  write_settings();
  std::printf("database: %u elements (%u due), elements.bin %llu bytes\n",
              database_shape{}.elements, due_elements,
              static_cast<unsigned long long>(database.bin_size()));
  check_due_count();

  fastest_run_reporter reporter;
  run_benchmarks(reporter);

  std::vector<double> window_seconds;
  std::vector<double> saving_seconds;
  std::vector<double> core_seconds;
  const kept_database generated;
  for (int round = 0; round < grade_rounds; ++round) {
    window_grades(window_seconds);
    window_grades(saving_seconds, grades_between_saves);
    generated.restore();
    time_core_grades(due_database().dir(), grades_per_round, core_seconds);
  }
  const std::vector<double> key_delays = keys_during_saves(save_trials);
  generated.restore();
  const spread window_spread = spread_of(window_seconds);
  const spread saving_spread = spread_of(saving_seconds);
  const spread core_spread = spread_of(core_seconds);
  ratio_line grade{"grade to next question painted / core", "", std::nullopt, 0};
  char figures[64];
  std::snprintf(figures, sizeof figures, "%.1f / %.1f us (median)", window_spread.median * 1e6,
                core_spread.median * 1e6);
  grade.measured = figures;
  grade.ratio = window_spread.median / core_spread.median;

  const auto status = status_memory();
  const auto pad = window_memory();
  print_ratio_table({
      time_ratio(reporter, "start-up to banner painted / lu_init", "window_start_up",
                 "lu_init_alone", 1.3),
      grade,
      memory_ratio(pad, status),
      picture_ratio(pictures),
  });
  std::printf("\ngrades: %zu per side; 99th percentile %.1f us (window) / %.1f us (core)\n",
              window_seconds.size(), window_spread.p99 * 1e6, core_spread.p99 * 1e6);
  std::printf(
      "grades with a save after every %d: median %.1f us, 99th percentile %.1f us "
      "(%+.1f %% / %+.1f %% against the window without)\n",
      grades_between_saves, saving_spread.median * 1e6, saving_spread.p99 * 1e6,
      100 * (saving_spread.median / window_spread.median - 1),
      100 * (saving_spread.p99 / window_spread.p99 - 1));
  std::printf(
      "a grade key pressed 10 ms into a save, to the next question painted: worst %.0f ms "
      "of %zu, median %.0f ms\n",
      *std::max_element(key_delays.begin(), key_delays.end()) * 1e3, key_delays.size(),
      spread_of(key_delays).median * 1e3);
  print_picture_figures(pictures);
  if (pad && status) {
    std::printf("peak RSS over the whole run: mnemarapad %.1f MiB, mnemara status %.1f MiB\n",
                static_cast<double>(pad->peak) / mib, static_cast<double>(status->peak) / mib);
  }
  return 0;
}
