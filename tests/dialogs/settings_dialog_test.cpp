// The settings dialog on the offscreen platform, driven by the keyboard as
// a user would; what it shows goes into the record on OK, and nothing on
// Cancel.
#include "dialogs/settings_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QMessageBox>
#include <filesystem>

#include "tests/support/modal_answer.h"
#include "tests/support/temp_dir.h"

// The application object comes from the binary's qt_application.cpp.

namespace mnemara {
namespace {

// Holds a settings record with known starting values. The dialog reads from this record when it
// opens and writes back to it on OK. It also provides keyboard helpers that act on whichever
// widget has the focus, as a user's keys would.
class settings_dialog_test : public ::testing::Test {
 protected:
  // The tests read these values back as the dialog's first state: "50" in the limit field, skip
  // entry 1 and the images box checked.
  settings_dialog_test() {
    s.pathtodatadir = "/home/ala/mnemaradb/";
    s.softlimit = 50;
    s.blockbuttons = 350;
    s.skipmode = 1;
    s.randompick = 0;
    s.autoopenimages = 1;
    s.mixreviewsfromdifcats = 1;
  }

  // Runs the dialog as the window does; `act` gets it once it is up and
  // takes the keyboard.
  settings_dialog_outcome run(const std::function<void(settings_dialog&)>& act,
                              folder_chooser browse = {}) {
    // The handler is registered before the dialog is opened, so `act` runs while
    // run_settings_dialog is still inside it, and the returned outcome reflects what `act` did.
    testing::when_dialog_shown<settings_dialog>(act);
    // Passing `s` means OK writes into the fixture's own record. An empty `browse` leaves the
    // folder chooser unset.
    return run_settings_dialog(nullptr, s, text_language::english, std::move(browse));
  }

  static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }
  static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
  // Precondition: the focus must be on a QLineEdit, because the cast result is used unchecked.
  static void replace_text(const QString& text) {
    dynamic_cast<QLineEdit*>(QApplication::focusWidget())->selectAll();
    // Typing an empty string sends no key, so the selected text would remain; Backspace deletes
    // the selection instead.
    if (text.isEmpty()) press(Qt::Key_Backspace);
    type(text);
  }

  // Persists across runs within one test, so a second run opens with what the first one stored.
  settings s;
  // An existing folder, so typing its path does not trigger the question about creating a missing
  // folder.
  testing::temp_dir dir;
};

// The cases show the rules: no digits gives 0, a leading space is not skipped, leading zeros drop
// ("007" gives 7), and a value past the int32 range stops at 2147483647.
TEST(leading_decimal, ReadsTheLeadingDigitsAndNeverWraps) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"", 0}, {"abc", 0}, {"12ab", 12}, {"007", 7}, {" 5", 0}, {"99999999999", 2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(leading_decimal(c.text), c.value);
  }
}

// The same keystrokes run twice, once closed with Enter and once with Escape, so the only
// difference between the passes is the closing key.
TEST_F(settings_dialog_test, TabReachesEveryControlAndOkStoresWhatWasTypedCancelNothing) {
  const struct {
    const char* name;
    Qt::Key closing;
    bool stored;
  } closings[] = {{"Enter", Qt::Key_Return, true}, {"Escape", Qt::Key_Escape, false}};
  // The Enter pass changes `s`, so each pass starts from this copy.
  const settings initial = s;
  const QString typed_dir = QString::fromStdString(dir.path());
  for (const auto& c : closings) {
    SCOPED_TRACE(c.name);
    s = initial;
    const settings_dialog_outcome outcome = run([&](settings_dialog& dialog) {
      EXPECT_EQ(dialog.data_dir_field()->text().toStdString(), "/home/ala/mnemaradb/");
      EXPECT_EQ(dialog.soft_limit_field()->text(), "50");
      EXPECT_EQ(dialog.skip_list()->currentIndex(), 1);
      EXPECT_TRUE(dialog.auto_open_images_box()->isChecked());

      // The fixture does not set relearn, so its default shows as the first entry.
      EXPECT_EQ(dialog.relearn_list()->currentIndex(), 0);

      // The list ends where it began, which checks that Tab from Cancel wraps back to the path
      // field.
      const std::vector<QWidget*> order{dialog.data_dir_field(),   dialog.browse_button(),
                                        dialog.soft_limit_field(), dialog.block_buttons_field(),
                                        dialog.skip_list(),        dialog.relearn_list(),
                                        dialog.random_pick_box(),  dialog.auto_open_images_box(),
                                        dialog.mix_reviews_box(),  dialog.ok_button(),
                                        dialog.cancel_button(),    dialog.data_dir_field()};
      // The first entry is checked without a Tab, because the dialog opens with the path field
      // focused.
      for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0) press(Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), order[i]) << i;
      }

      replace_text(typed_dir);
      press(Qt::Key_Tab);
      press(Qt::Key_Tab);
      // The 'x' is refused, so the field holds "20", which is stored as softlimit 20.
      replace_text("2x0");  // letters are refused as they are typed
      press(Qt::Key_Tab);
      // An empty button-block field is stored as 0.
      replace_text("");
      press(Qt::Key_Tab);
      // The skip list moves up from entry 1 to entry 0.
      press(Qt::Key_Up);
      press(Qt::Key_Tab);
      // The relearn list moves down from entry 0 to entry 1.
      press(Qt::Key_Down);
      press(Qt::Key_Tab);
      // Space toggles random pick from 0 to 1. The second Space toggles auto-open from 1 to 0, and
      // the mix box is left at 1.
      press(Qt::Key_Space);
      press(Qt::Key_Tab);
      press(Qt::Key_Space);
      // Enter in a field closes as OK does.
      dialog.soft_limit_field()->setFocus();
      press(c.closing);
    });

    EXPECT_EQ(outcome.accepted, c.stored);
    // Holds the limit as it was at opening, whichever way the dialog closed.
    EXPECT_EQ(outcome.softlimit_before, 50);
    if (!c.stored) {
      EXPECT_EQ(s.pathtodatadir, initial.pathtodatadir);
      EXPECT_EQ(s.softlimit, initial.softlimit);
      EXPECT_EQ(s.blockbuttons, initial.blockbuttons);
      EXPECT_EQ(s.skipmode, initial.skipmode);
      EXPECT_EQ(s.randompick, initial.randompick);
      EXPECT_EQ(s.autoopenimages, initial.autoopenimages);
      EXPECT_FALSE(outcome.data_dir_changed);
      // Skips the OK expectations, which hold only for the Enter pass.
      continue;
    }
    EXPECT_EQ(s.pathtodatadir, dir.path());
    EXPECT_EQ(s.softlimit, 20);
    EXPECT_EQ(s.blockbuttons, 0u);
    EXPECT_EQ(s.skipmode, 0u);
    EXPECT_EQ(s.relearn, 1u);
    EXPECT_EQ(s.randompick, 1u);
    EXPECT_EQ(s.autoopenimages, 0u);
    EXPECT_EQ(s.mixreviewsfromdifcats, 1u);
    // True because the typed temporary folder differs from the starting path.
    EXPECT_TRUE(outcome.data_dir_changed);
  }
}

// A new path that is not there is made only on Yes; No (also Enter, the
// default) keeps the dialog open for a correction.
TEST_F(settings_dialog_test, OkWithAMissingFolderAsksBeforeCreatingIt) {
  // Two levels below the temporary folder, neither of which exists yet.
  const std::string missing = dir.file("typo/mnemaradb/");
  std::vector<std::string> asked;
  const settings_dialog_outcome outcome = run([&](settings_dialog& dialog) {
    dialog.data_dir_field()->setText(QString::fromStdString(missing));
    // Registers the message-box handler before clicking OK. The handler records "title|text" and
    // then answers.
    const auto answer = [&](bool yes) {
      testing::when_shown<QMessageBox>(&dialog, [&asked, yes](QMessageBox* box) {
        asked.push_back((box->windowTitle() + "|" + box->text()).toStdString());
        if (yes) {
          for (QAbstractButton* b : box->buttons())
            if (b->text() == "&Yes") b->click();
        } else {
          // Return picks the box's default button, which is the No answer.
          QTest::keyClick(box, Qt::Key_Return);
        }
      });
      dialog.ok_button()->click();
    };
    answer(false);
    EXPECT_TRUE(dialog.isVisible());
    // After No, the focus goes back to the path so the user can correct it.
    EXPECT_EQ(dialog.focusWidget(), dialog.data_dir_field());
    EXPECT_FALSE(std::filesystem::exists(missing));
    answer(true);
  });
  ASSERT_EQ(asked.size(), 2u);
  // Only the first question is compared word for word; the second is only counted.
  EXPECT_EQ(asked[0], "Folder Does Not Exist|The folder\n" + missing +
                          "\ndoes not exist. Create it? After a restart Mnemarapad starts an "
                          "empty database there.");
  EXPECT_TRUE(outcome.accepted);
  EXPECT_TRUE(std::filesystem::is_directory(missing));
  EXPECT_EQ(s.pathtodatadir, missing);
}

// The second run opens on the 80 stored by the first, which shows that softlimit_before is read
// from the record at opening.
TEST_F(settings_dialog_test, RaisingTheLimitIsStoredAndCancellingChangesNothing) {
  const settings_dialog_outcome raised = run([](settings_dialog& dialog) {
    dialog.soft_limit_field()->setFocus();
    replace_text("80");
    press(Qt::Key_Return);
  });
  EXPECT_EQ(raised.softlimit_before, 50);
  EXPECT_EQ(s.softlimit, 80);
  EXPECT_FALSE(raised.data_dir_changed);

  const settings before = s;
  const settings_dialog_outcome untouched = run([](settings_dialog&) { press(Qt::Key_Escape); });
  EXPECT_FALSE(untouched.accepted);
  EXPECT_EQ(untouched.softlimit_before, 80);
  EXPECT_EQ(s.softlimit, before.softlimit);
  EXPECT_EQ(s.pathtodatadir, before.pathtodatadir);
  EXPECT_EQ(s.blockbuttons, before.blockbuttons);
  EXPECT_EQ(s.skipmode, before.skipmode);
  EXPECT_EQ(s.autoopenimages, before.autoopenimages);
}

TEST_F(settings_dialog_test, TheBrowseButtonPutsTheChosenFolderInTheField) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"chosen", "/mnt/usb/karty/"},
      {"given up", std::nullopt},
  };
  for (const auto& [name, answer] : cases) {
    SCOPED_TRACE(name);
    QWidget* asked_parent = nullptr;
    std::string asked_start;
    // The dialog is built directly rather than run. The chooser records the parent and starting
    // path it was given and returns this case's answer.
    settings_dialog dialog(nullptr, s, text_language::english,
                           [&](QWidget* parent, const std::string& start) {
                             asked_parent = parent;
                             asked_start = start;
                             return answer;
                           });
    dialog.data_dir_field()->setText("/home/ala/typed/");
    dialog.browse_button()->setFocus();
    // Space on the focused button clicks it.
    QTest::keyClick(dialog.browse_button(), Qt::Key_Space);

    EXPECT_EQ(asked_parent, &dialog);
    // The chooser starts from the field's current text, not from the stored path.
    EXPECT_EQ(asked_start, "/home/ala/typed/");
    // A chooser that returns nothing leaves the typed text unchanged.
    EXPECT_EQ(dialog.data_dir_field()->text().toStdString(), answer.value_or("/home/ala/typed/"));
  }
}

TEST_F(settings_dialog_test, LabelsInBothLanguagesEachNamingItsControl) {
  const struct {
    text_language language;
    const char* title;
    const char* data_dir_label;
    const char* skip_entry;
    const char* relearn_entry;
    const char* check_box;
    // A null note means no label with a note text is expected in that language.
    const char* note;  // shown under the soft limit
    const char* block_buttons_label;
    const char* block_buttons_tip_starts;
  } cases[] = {
      {text_language::english, "Settings", "&Database path:", "Skips item in this session",
       "tomorrow", "&Random pick from queue", nullptr,
       "&Ignore new buttons for (milliseconds):", "Buttons that have just appeared ignore a press"},
      {text_language::polish, "Ustawienia", "Ś&cieżka do katalogu bazy nauki",
       "Pomija element w całej sesji", "jutro", "Pobieraj elementy z kolejki &losowo",
       "0 oznacza brak limitowania",
       "&Nowe przyciski nie reagują przez (milisekundy):", "Przyciski, które właśnie się pojawiły"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    settings_dialog dialog(nullptr, s, c.language, {});
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
    EXPECT_EQ(dialog.skip_list()->itemText(1).toStdString(), c.skip_entry);
    EXPECT_EQ(dialog.relearn_list()->itemText(1).toStdString(), c.relearn_entry);
    EXPECT_EQ(dialog.random_pick_box()->text().toStdString(), c.check_box);

    std::vector<QWidget*> named;
    bool note_shown = false;
    // Collects every label's buddy, checks the two labels whose exact text matters, and looks for
    // the note by its text.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
      if (label->buddy()) {
        named.push_back(label->buddy());
        if (label->buddy() == dialog.data_dir_field()) {
          EXPECT_EQ(label->text().toStdString(), c.data_dir_label);
        }
        if (label->buddy() == dialog.block_buttons_field()) {
          EXPECT_EQ(label->text().toStdString(), c.block_buttons_label);
        }
      }
      if (c.note && label->text().toStdString() == c.note) note_shown = true;
    }
    const std::vector<QWidget*> fields{dialog.data_dir_field(), dialog.soft_limit_field(),
                                       dialog.block_buttons_field(), dialog.skip_list(),
                                       dialog.relearn_list()};
    // Each field must be the buddy of some label.
    for (QWidget* field : fields)
      EXPECT_NE(std::find(named.begin(), named.end(), field), named.end());
    EXPECT_EQ(note_shown, c.note != nullptr);
    // rfind with position 0 succeeds only at the start, so this is a starts-with check.
    EXPECT_EQ(
        dialog.block_buttons_field()->toolTip().toStdString().rfind(c.block_buttons_tip_starts, 0),
        0u);
  }
}

}  // namespace
}  // namespace mnemara
