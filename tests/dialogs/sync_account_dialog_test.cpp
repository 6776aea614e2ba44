// The sync account dialog on the offscreen platform, typed into as a user
// would; what it takes goes into the settings record.
#include "dialogs/sync_account_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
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

// The label a field is named by.
std::string label_of(const QDialog& dialog, const QWidget* field) {
  for (const QLabel* label : dialog.findChildren<QLabel*>())
    if (label->buddy() == field) return label->text().toStdString();
  return "(none)";
}

TEST_F(sync_account_dialog_test, LabelsInBothLanguagesAndTheAccountItOpensWith) {
  const struct {
    text_language language;
    const char* title;
    const char* name_label;
    const char* server_label;
    const char* cancel;
  } cases[] = {
      {text_language::english, "Sync Account", "&Account name:", "&Server:", "Cancel"},
      {text_language::polish, "Konto synchronizacji", "&Nazwa konta:", "&Serwer:", "Anuluj"},
  };
  s.syncserver = "sync.example.org:1112";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    sync_account_dialog dialog(nullptr, s, c.language);
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
    EXPECT_EQ(dialog.cancel_button()->text().toStdString(), c.cancel);
    EXPECT_EQ(label_of(dialog, dialog.name_field()), c.name_label);
    EXPECT_EQ(label_of(dialog, dialog.host_field()), c.server_label);
    EXPECT_EQ(label_of(dialog, dialog.port_field()), "&Port:");
    EXPECT_EQ(dialog.name_field()->text().toStdString(), "alice");
    EXPECT_EQ(dialog.key_field()->text().toStdString(), "secret");
    EXPECT_EQ(dialog.host_field()->text().toStdString(), "sync.example.org");
    EXPECT_EQ(dialog.port_field()->value(), 1112);
  }
}

// The server is typed as a host and a port: a host that cannot be one keeps
// the dialog open and says why; one that can is kept as the settings write
// it; fields left alone keep the value exactly as it was.
TEST_F(sync_account_dialog_test, TheServerIsCheckedOnOkAndKeptAsHostAndPort) {
  bool said_why = false;
  EXPECT_TRUE(run([&said_why](sync_account_dialog& dialog) {
    dialog.host_field()->setText("sync.example.org:1112");
    QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
    said_why = dialog.isVisible() && dialog.server_error()->isVisibleTo(&dialog) &&
               QApplication::focusWidget() == dialog.host_field();
    dialog.host_field()->setText("sync.example.org");
    dialog.port_field()->setValue(1112);
    QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
  }));
  EXPECT_TRUE(said_why);
  EXPECT_EQ(s.syncserver, "sync.example.org:1112");

  const char* kept_values[] = {"", "localhost:port"};
  for (const char* kept : kept_values) {
    SCOPED_TRACE(kept);
    s.syncserver = kept;
    EXPECT_FALSE(run([](sync_account_dialog& dialog) {
      QTest::mouseClick(dialog.ok_button(), Qt::LeftButton);
    }));
    EXPECT_EQ(s.syncserver, kept);
  }
}

}  // namespace
}  // namespace mnemara
