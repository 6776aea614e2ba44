// Opening the categories dialog on a 1,000,000-element database of 2,000
// categories against its floor measured in the same run: the counts it
// shows and as many bare tree items; and the item browser against one walk
// of the element list plus the categories dialog.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QList>
#include <QString>
#include <QTreeWidget>
#include <QTreeWidgetItem>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/generated_database.h"
#include "bench/ratio_report.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "dialogs/categories_dialog.h"
#include "dialogs/item_browser_window.h"
#include "session/learning_session.h"
#include "settings/settings.h"

namespace mnemara::bench {
namespace {

constexpr int repetitions = 7;
constexpr int iterations = 5;

// The dialog covers its parent window, as it does mnemarapad's; made by main.
QWidget* parent_window = nullptr;

// The dialog edits through a session; nothing here asks or shows.
struct silent_view : session_view {
  bool ask_yes_no(std::string_view, std::string_view) override { return true; }
  void show(std::string_view) override {}
};

// One categories dialog made, then dropped outside the timing.
void make_dialog(benchmark::State& state, learning_session& session, settings& s) {
  auto dialog =
      std::make_unique<categories_dialog>(parent_window, category_editor(session), s,
                                          selection_mode::forced_reviews, text_language::english);
  benchmark::DoNotOptimize(dialog.get());
  state.PauseTiming();
  dialog.reset();
  state.ResumeTiming();
}

void dialog_open(benchmark::State& state) {
  settings s;
  silent_view view;
  learning_session session(view, text_language::english);
  for (auto _ : state) make_dialog(state, session, s);
}
BENCHMARK(dialog_open)
    ->Iterations(iterations)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The counts, and one item per category named and hung under its parent's.
void counts_and_bare_items(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<category_count_record> counts = category_counts();
    benchmark::DoNotOptimize(counts.data());
    auto tree = std::make_unique<QTreeWidget>(parent_window);
    std::vector<QTreeWidgetItem*> items(db.category_table.size());
    QList<QTreeWidgetItem*> top_level;
    for (std::size_t k = 0; k < items.size(); ++k) {
      items[k] =
          new QTreeWidgetItem(QStringList{QString::fromStdString(db.category_table[k]->name)});
      const std::size_t parent = db.category_table[k]->parent;
      if (parent == k) {
        top_level.append(items[k]);
      } else {
        items[parent]->addChild(items[k]);
      }
    }
    tree->addTopLevelItems(top_level);
    state.PauseTiming();
    tree.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(counts_and_bare_items)
    ->Iterations(iterations)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The item browser on the whole database: every item a row, the category
// tree beside it.
void browser_open(benchmark::State& state) {
  silent_view view;
  learning_session session(view, text_language::english);
  for (auto _ : state) {
    auto window = std::make_unique<item_browser_window>(parent_window, session,
                                                        text_language::english, browser_hooks{});
    benchmark::DoNotOptimize(window.get());
    state.PauseTiming();
    window.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(browser_open)
    ->Iterations(iterations)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Its floor: one walk of the element list and the categories dialog.
void walk_and_dialog_open(benchmark::State& state) {
  settings s;
  silent_view view;
  learning_session session(view, text_language::english);
  for (auto _ : state) {
    std::uint32_t walked = 0;
    for (const element* e = db.element_list; e; e = e->next) walked += e->ctgr;
    benchmark::DoNotOptimize(walked);
    make_dialog(state, session, s);
  }
}
BENCHMARK(walk_and_dialog_open)
    ->Iterations(iterations)
    ->Repetitions(repetitions)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara::bench;
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  if (!initialize_benchmarks(argc, argv)) return 1;
  QWidget window;
  window.resize(480, 640);
  parent_window = &window;
  load_or_die(many_categories_database().bin_path());
  std::printf("database: %u elements in %zu categories\n", mnemara::db.element_count,
              mnemara::db.category_table.size());
  fastest_run_reporter reporter;
  run_benchmarks(reporter);
  print_ratio_table({
      time_ratio(reporter, "categories dialog open / counts + bare items", "dialog_open",
                 "counts_and_bare_items", 1.5),
      time_ratio(reporter, "item browser open / one list walk + categories dialog open",
                 "browser_open", "walk_and_dialog_open", 2),
  });
  empty_database();
  return 0;
}
