// The window on the screen the binary was given (1280x800, 1024x600, and
// 1280x800 at 200 %): at its first start, with an item's answer shown and
// while a new item is typed, every button a person needs lies wholly on
// the screen; a dialog opens at its own size over the window.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs/about_dialog.h"
#include "dialogs/categories_dialog.h"
#include "dialogs/folder_browser.h"
#include "dialogs/fonts_dialog.h"
#include "dialogs/item_browser_window.h"
#include "dialogs/statistics_dialog.h"
#include "dialogs/sync_account_dialog.h"
#include "settings/settings.h"
#include "tests/support/modal_answer.h"
#include "tests/ui/window_fixture.h"
#include "ui/review_button.h"

namespace mnemara {
namespace {

using testing::wait_until;

std::string text_of(const QRect& r) {
  std::ostringstream out;
  out << r.width() << "x" << r.height() << "+" << r.x() << "+" << r.y();
  return out.str();
}

// The screen's size in device pixels, as MNEMARA_TEST_SCREEN gives it.
std::string device_size(const QWidget& w) {
  const QSize size = w.screen()->geometry().size() * w.screen()->devicePixelRatio();
  return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

class window_fits_test : public testing::window_fixture {
 protected:
  window_fits_test() {
    std::filesystem::create_directories(data_dir);
    // A long question and answer: the panes must give way, not the buttons.
    std::string long_text;
    for (int i = 0; i < 60; ++i) long_text += "a word that wraps ";
    write_one_due_item(long_text, long_text);
    write_settings();
  }

  void write_settings() {
    settings s;
    s.pathtodatadir = data_dir;
    s.blockbuttons = 0;
    save_settings(s, settings_file());
  }

  // Each visible control, and the menu bar's Stop and Skip, wholly inside
  // the screen's free area; the list names those that are not.
  static std::vector<std::string> off_screen(main_window& w, const char* when) {
    const QRect room = w.screen()->availableGeometry();
    std::vector<std::string> outside;
    const auto check = [&](const std::string& name, const QRect& global) {
      if (!room.contains(global))
        outside.push_back(std::string(when) + ": " + name + " at " + text_of(global) + " outside " +
                          text_of(room));
    };
    check("window frame", w.frameGeometry());
    for (review_button* b : w.findChildren<review_button*>()) {
      if (!b->isVisible()) continue;
      check(b->text().toStdString(), QRect(b->mapToGlobal(QPoint(0, 0)), b->size()));
    }
    for (const window_command c : {window_command::stop, window_command::skip}) {
      const QRect in_bar = w.menuBar()->actionGeometry(w.action(c));
      check(w.action(c)->text().trimmed().toStdString(),
            QRect(w.menuBar()->mapToGlobal(in_bar.topLeft()), in_bar.size()));
    }
    for (const pane p : {pane::question, pane::answer}) {
      const QPlainTextEdit* edit = w.pane_widget(p);
      if (edit->isVisible() && edit->height() < edit->fontMetrics().height())
        outside.push_back(std::string(when) + ": a pane too low for one line");
    }
    return outside;
  }

  // The dialog's frame while the dialog `open` runs is shown.
  template <typename Dialog>
  static QRect frame_when_opened(const std::function<void()>& open,
                                 const std::function<void(Dialog&)>& also = {}) {
    QRect frame;
    testing::when_dialog_shown<Dialog>([&frame, also](Dialog& dialog) {
      frame = dialog.frameGeometry();
      if (also) also(dialog);
    });
    open();
    return frame;
  }

  const std::string data_dir = dir.file("data/");
};

TEST_F(window_fits_test, EveryButtonLiesOnTheScreenWithTheAnswerShownInBothLanguages) {
  for (const text_language language : {text_language::english, text_language::polish}) {
    SCOPED_TRACE(language == text_language::english ? "English" : "Polish");
    main_window& w = start(language);
    ASSERT_EQ(device_size(w), std::getenv("MNEMARA_TEST_SCREEN")) << "the screen asked for";
    EXPECT_EQ(off_screen(w, "idle"), std::vector<std::string>{});

    QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return w.button(screen_control::ok_button)->isVisible(); }));
    QTest::mouseClick(w.button(screen_control::ok_button), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return w.button(grade_button(5))->isVisible(); }));
    EXPECT_TRUE(w.pane_widget(pane::answer)->isVisible());
    EXPECT_EQ(off_screen(w, "answer shown"), std::vector<std::string>{});

    w.action(window_command::stop)->trigger();
    ASSERT_TRUE(wait_until([&] { return w.button(screen_control::add_button)->isEnabled(); }));
    testing::when_dialog_shown<categories_dialog>(
        [](categories_dialog& dialog) { dialog.accept(); });
    QTest::mouseClick(w.button(screen_control::add_button), Qt::LeftButton);
    ASSERT_TRUE(wait_until([&] { return w.button(grade_button(5))->isVisible(); }));
    EXPECT_EQ(off_screen(w, "adding"), std::vector<std::string>{});
    w.action(window_command::stop)->trigger();
    close_window();
    // Each language's start is a first start: the size kept goes.
    std::filesystem::remove(settings_file());
    write_settings();
  }
}

// About is a few lines: it opens at its own size, over the window's middle,
// not stretched over the whole window.
TEST_F(window_fits_test, AboutOpensAtItsOwnSizeCentredOnTheWindow) {
  main_window& w = start();
  QRect about;
  testing::when_dialog_shown<about_dialog>(
      [&about](about_dialog& dialog) { about = dialog.frameGeometry(); });
  w.action(window_command::about)->trigger();
  ASSERT_FALSE(about.isNull());
  const QRect window = w.frameGeometry();
  const QRect room = w.screen()->availableGeometry();
  EXPECT_TRUE(room.contains(about)) << text_of(about);
  EXPECT_LT(about.height(), window.height() * 2 / 3) << text_of(about);
  EXPECT_LE((about.center() - window.center()).manhattanLength(), 8)
      << text_of(about) << " over " << text_of(window);
}

// The dialogs a person opens from the window, but Categories and Settings,
// which may stay large: at their own size, wholly on the screen, over the
// window's middle unless the screen's edge holds them back.
TEST_F(window_fits_test, DialogsOpenAtTheirOwnSizeCentredOnTheWindow) {
  for (const text_language language : {text_language::english, text_language::polish}) {
    SCOPED_TRACE(language == text_language::english ? "English" : "Polish");
    main_window& w = start(language);
    const QRect window = w.frameGeometry();
    const QRect room = w.screen()->availableGeometry();
    bool page_fits = false;
    const auto trigger = [&w](window_command c) { return [&w, c] { w.action(c)->trigger(); }; };
    const std::vector<std::pair<std::string, QRect>> opened = {
        {"statistics", frame_when_opened<statistics_dialog>(
                           trigger(window_command::statistics),
                           [&](statistics_dialog& dialog) {
                             // The page's text whole, unless the screen is too low for it.
                             page_fits = dialog.page()->verticalScrollBar()->maximum() == 0 ||
                                         dialog.frameGeometry().height() >= room.height() - 64;
                           })},
        {"fonts", frame_when_opened<fonts_dialog>(trigger(window_command::fonts))},
        {"sync account",
         frame_when_opened<sync_account_dialog>(trigger(window_command::sync_account))},
        {"folder browser",
         frame_when_opened<folder_browser>([&] { run_folder_browser(&w, data_dir); })},
        {"question", frame_when_opened<QMessageBox>([&] {
           QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
           w.action(window_command::delete_item)->trigger();
         })},
    };
    EXPECT_TRUE(page_fits) << "the statistics page scrolls on a screen with room for it";
    for (const auto& [name, frame] : opened) {
      SCOPED_TRACE(name + " at " + text_of(frame) + " over " + text_of(window));
      ASSERT_FALSE(frame.isNull());
      EXPECT_TRUE(room.contains(frame)) << "outside " << text_of(room);
      EXPECT_NE(frame.size(), window.size()) << "the window's size, not its own";
      const bool held_by_edge = !room.adjusted(1, 1, -1, -1).contains(frame);
      EXPECT_TRUE(held_by_edge || (frame.center() - window.center()).manhattanLength() <= 8);
    }
    w.action(window_command::stop)->trigger();
    close_window();
  }
}

// The item browser beside the window: wholly on the screen, each of its
// buttons too, in both languages.
TEST_F(window_fits_test, TheItemBrowserAndItsButtonsLieOnTheScreen) {
  for (const text_language language : {text_language::english, text_language::polish}) {
    SCOPED_TRACE(language == text_language::english ? "English" : "Polish");
    main_window& w = start(language);
    w.action(window_command::browse_items)->trigger();
    item_browser_window* browser = nullptr;
    ASSERT_TRUE(wait_until([&] {
      browser = testing::shown_widget<item_browser_window>();
      return browser != nullptr;
    }));
    const QRect room = w.screen()->availableGeometry();
    EXPECT_TRUE(room.contains(browser->frameGeometry()))
        << text_of(browser->frameGeometry()) << " outside " << text_of(room);
    for (const QPushButton* b : browser->findChildren<QPushButton*>()) {
      const QRect global(b->mapToGlobal(QPoint(0, 0)), b->size());
      EXPECT_TRUE(b->isVisible() && room.contains(global))
          << b->text().toStdString() << " at " << text_of(global);
      EXPECT_GE(b->width(), b->minimumSizeHint().width()) << b->text().toStdString() << " cut";
    }
    browser->close();
    close_window();
  }
}

}  // namespace
}  // namespace mnemara
