/*
 * Checks the about dialog's version line in English and Polish, and that Return, with the focus on
 * its OK button, accepts and hides the dialog.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "dialogs/about_dialog.h"

namespace mnemara {
namespace {

TEST(about_dialog, VersionLineInEachLanguage) {
  const struct {
    text_language language;
    const char* version;
  } cases[] = {
      {text_language::english, "Mnemarapad ver. PPC_1.3.41"},
      {text_language::polish, "Mnemarapad wer. PPC_1.3.41"},
  };
  for (const auto& c : cases) {
    about_dialog dialog(nullptr, c.language);
    EXPECT_EQ(dialog.version_label()->text().toStdString(), c.version);
  }
}

TEST(about_dialog, EnterClosesWithOk) {
  about_dialog dialog(nullptr, text_language::english);
  dialog.show();
  // The long ceiling allows for a slow offscreen platform.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, 60000));
  dialog.activateWindow();
  // Return goes to the focused button, so OK must hold the focus for the key click to accept.
  EXPECT_EQ(QApplication::focusWidget(), dialog.ok_button());
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace mnemara
