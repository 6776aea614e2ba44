// The sync account dialog on the offscreen platform, typed into as a user
// would; what it takes goes into the settings record.
#include "dialogs/sync_account_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <string>

#include "tests/support/modal_answer.h"
#include "tests/support/settings_fixture.h"

// The application object comes from the binary's qt_application.cpp.

namespace mnemara {
namespace {

class sync_account_dialog_test : public testing::settings_fixture {
 protected:
  sync_account_dialog_test() {
    s.regname = "alice";
    s.regkey = "secret";
  }

  // Runs the dialog as the window does; `act` gets it once it is up and
  // takes the keyboard.
  bool run(const std::function<void(sync_account_dialog&)>& act,
           text_language language = text_language::english) {
    testing::when_dialog_shown<sync_account_dialog>(act);
    return run_sync_account_dialog(nullptr, s, language);
  }

  static void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

  static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

  settings s;
};

TEST_F(sync_account_dialog_test, TypedAccountIsCutToItsLimitsMaskedAndTakenOnEnter) {
  const QString long_name(70, 'n');
  const QString long_key = "k3y-" + QString(20, 'x');
  const bool stored = run([&](sync_account_dialog& dialog) {
    // The name has the focus; selecting all replaces the old one.
    ASSERT_EQ(QApplication::focusWidget(), dialog.name_field());
    dialog.name_field()->selectAll();
    type(long_name);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.key_field());
    dialog.key_field()->selectAll();
    type(long_key);

    QLineEdit* key = dialog.key_field();
    EXPECT_EQ(key->text(), long_key.left(15));
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(key->displayText().contains("k3y"));
    EXPECT_TRUE(key->toolTip().isEmpty());
    EXPECT_FALSE(dialog.windowTitle().contains("k3y"));
    press(Qt::Key_Return);
  });

  EXPECT_TRUE(stored);
  EXPECT_EQ(s.regname, std::string(63, 'n'));
  EXPECT_EQ(s.regkey, "k3y-" + std::string(11, 'x'));
}

TEST_F(sync_account_dialog_test, CancelOrAnUnchangedAccountStoresNothing) {
  const std::pair<const char*, std::function<void(sync_account_dialog&)>> cases[] = {
      {"Escape after typing",
       [](sync_account_dialog&) {
         type("bob");
         press(Qt::Key_Escape);
       }},
      {"Cancel clicked after typing",
       [](sync_account_dialog& dialog) {
         type("bob");
         QTest::mouseClick(dialog.cancel_button(), Qt::LeftButton);
       }},
      {"OK without a change",
       [](sync_account_dialog& dialog) { QTest::mouseClick(dialog.ok_button(), Qt::LeftButton); }},
  };
  for (const auto& [name, act] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(run(act));
    EXPECT_EQ(s.regname, "alice");
    EXPECT_EQ(s.regkey, "secret");
  }
}

TEST_F(sync_account_dialog_test, ACharacterCutInHalfAtTheLimitIsLeftOutWhole) {
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
  const struct {
    QString typed;
    std::string stored;
  } cases[] = {
      {QString(62, 'a') + smile, std::string(62, 'a')},
      {QString(61, 'a') + smile, std::string(61, 'a') + "\xF0\x9F\x98\x80"},
      {QString::fromUtf8("zażółć gęślą"), "zażółć gęślą"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    sync_account_dialog dialog(nullptr, s, text_language::english);
    dialog.name_field()->setText(c.typed);
    settings changed = s;
    EXPECT_TRUE(dialog.store_in(changed));
    EXPECT_EQ(changed.regname, c.stored);
  }
}

TEST_F(sync_account_dialog_test, LabelsInBothLanguagesAndTheAccountItOpensWith) {
  const struct {
    text_language language;
    const char* title;
    const char* name_label;
    const char* cancel;
  } cases[] = {
      {text_language::english, "Sync Account", "&Account name:", "Cancel"},
      {text_language::polish, "Konto synchronizacji", "&Nazwa konta:", "Anuluj"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    sync_account_dialog dialog(nullptr, s, c.language);
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
    EXPECT_EQ(dialog.cancel_button()->text().toStdString(), c.cancel);
    const QLabel* label = dialog.findChildren<QLabel*>().value(0);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text().toStdString(), c.name_label);
    EXPECT_EQ(label->buddy(), dialog.name_field());
    EXPECT_EQ(dialog.name_field()->text().toStdString(), "alice");
    EXPECT_EQ(dialog.key_field()->text().toStdString(), "secret");
  }
}

}  // namespace
}  // namespace mnemara
