/*
 * Tests the folder browser dialog and the path helpers behind it against a temporary folder tree.
 * The browser opens on a wanted path and lists only the folders along it, listing others when they
 * are expanded. It keeps its path field in step with the current tree item. run_folder_browser
 * shows the browser modally and returns the field's text, or nothing on Cancel. path_steps splits
 * a path into normalised folder names, and subfolder_names lists a folder's subfolders, giving an
 * empty list when it cannot.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>
#include <string>
#include <vector>

#include "dialogs/folder_browser.h"
#include "dialogs/folder_tree.h"
#include "tests/support/temp_dir.h"

namespace mnemara {
namespace {

using strings = std::vector<std::string>;

// base/{alpha, Docs/{db/inner, other/deep}, Zeta} and a plain file.
class folder_browser_test : public ::testing::Test {
 protected:
  // Builds the tree afresh for each test. create_directories makes every parent folder along the
  // way, and notes.txt shows that plain files are not listed.
  folder_browser_test() {
    for (const char* folder : {"alpha", "Docs/db/inner", "Docs/other/deep", "Zeta"})
      std::filesystem::create_directories(dir.file(folder));
    dir.write("notes.txt", "x");
  }

  // The item of an absolute folder path, through listed items only.
  static QTreeWidgetItem* item_of(const folder_browser& browser, const std::string& path) {
    // Top-level item 0 is the file system root, which the click test reads back as "/".
    QTreeWidgetItem* item = browser.tree()->topLevelItem(0);
    for (const std::string& step : path_steps(path)) {
      QTreeWidgetItem* next = nullptr;
      for (int i = 0; i < item->childCount() && !next; ++i) {
        if (item->child(i)->text(0).toStdString() == step) next = item->child(i);
      }
      // A folder that was never expanded has no child items, so a path through it gives nullptr.
      if (!next) return nullptr;
      item = next;
    }
    return item;
  }

  static strings labels_below(const QTreeWidgetItem* item) {
    strings labels;
    for (int i = 0; i < item->childCount(); ++i)
      labels.push_back(item->child(i)->text(0).toStdString());
    return labels;
  }

  static void click(QTreeWidget* tree, QTreeWidgetItem* item) {
    tree->scrollToItem(item);
    // Without this, the item's rectangle can still be empty or stale.
    QApplication::processEvents();  // the view lays its items out later
    // The label's start: a long row reaches past the viewport's right edge.
    const QRect row = tree->visualItemRect(item);
    // The click lands 4 pixels in from the row's left edge, at its vertical centre.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, {row.left() + 4, row.center().y()});
  }

  testing::temp_dir dir;
};

TEST_F(folder_browser_test, OpensOnTheWantedFolderListingOnlyItsParents) {
  const std::string wanted = dir.file("Docs/db/");
  folder_browser browser(nullptr, wanted, text_language::english);

  QTreeWidgetItem* db = browser.tree()->currentItem();
  ASSERT_NE(db, nullptr);
  EXPECT_EQ(folder_browser::full_path_of(db), wanted);
  EXPECT_EQ(browser.path_field()->text().toStdString(), wanted);
  // Every ancestor is expanded, so the selected folder is visible.
  for (QTreeWidgetItem* above = db->parent(); above; above = above->parent())
    EXPECT_TRUE(above->isExpanded()) << above->text(0).toStdString();

  // Sorted without regard to case; the file is no folder.
  EXPECT_EQ(labels_below(item_of(browser, dir.path())), (strings{"alpha", "Docs", "Zeta"}));
  EXPECT_EQ(labels_below(db->parent()), (strings{"db", "other"}));
  // The wanted folder and everything beside the path stay unlisted.
  EXPECT_FALSE(db->isExpanded());
  // The wanted folder is not listed until it is expanded.
  EXPECT_EQ(db->childCount(), 0);
  EXPECT_EQ(item_of(browser, dir.file("Docs/other/"))->childCount(), 0);
  EXPECT_EQ(item_of(browser, dir.file("alpha/"))->childCount(), 0);
}

TEST_F(folder_browser_test, MissingFolderSelectsItsNearestParentAndKeepsTheText) {
  const std::string wanted = dir.file("Docs/missing/deeper/");
  folder_browser browser(nullptr, wanted, text_language::english);
  // Docs exists but missing does not, so Docs is selected, while the field keeps the text as
  // given.
  EXPECT_EQ(folder_browser::full_path_of(browser.tree()->currentItem()), dir.file("Docs/"));
  EXPECT_EQ(browser.path_field()->text().toStdString(), wanted);
}

TEST_F(folder_browser_test, ExpandingListsAFolderOnce) {
  folder_browser browser(nullptr, dir.file("Docs/other/"), text_language::english);
  QTreeWidgetItem* other = browser.tree()->currentItem();
  ASSERT_EQ(other->childCount(), 0);
  // Expanding, collapsing and expanding again lists deep only once.
  other->setExpanded(true);
  other->setExpanded(false);
  other->setExpanded(true);
  EXPECT_EQ(labels_below(other), strings{"deep"});
}

TEST_F(folder_browser_test, ClickPutsTheFullPathInTheField) {
  folder_browser browser(nullptr, dir.file("Docs/db/"), text_language::english);
  browser.show();
  // Clicks need shown, laid-out widgets. The wait allows up to 60 seconds.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser, 60000));

  click(browser.tree(), item_of(browser, dir.file("Docs/other/")));
  EXPECT_EQ(browser.path_field()->text().toStdString(), dir.file("Docs/other/"));
  click(browser.tree(), browser.tree()->topLevelItem(0));
  EXPECT_EQ(browser.path_field()->text().toStdString(), "/");

  // The keys move the selection, and the field follows it.
  browser.tree()->setFocus();
  // Down moves to whatever row follows "/", so the field is compared with that item's own path.
  QTest::keyClick(browser.tree(), Qt::Key_Down);
  EXPECT_EQ(browser.path_field()->text().toStdString(),
            folder_browser::full_path_of(browser.tree()->currentItem()));
  EXPECT_NE(browser.path_field()->text().toStdString(), "/");
}

// Answers the browser run_folder_browser shows, once it is up.
void answer_browser(const QString& typed, Qt::Key key) {
  // The zero-delay timer fires once run_folder_browser's modal loop is running, so the active
  // modal widget is the browser. A null QString leaves the field as it is.
  QTimer::singleShot(0, [typed, key] {
    auto* browser = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(browser, nullptr);
    auto* field = browser->findChild<QLineEdit*>();
    if (!typed.isNull()) field->setText(typed);
    QTest::keyClick(field, key);
  });
}

TEST_F(folder_browser_test, OkReturnsTheFieldAndCancelNothing) {
  answer_browser("/typed/by/hand/", Qt::Key_Return);
  EXPECT_EQ(run_folder_browser(nullptr, dir.file("Docs/")), "/typed/by/hand/");

  // No longer than the settings keep a data directory.
  answer_browser(QString(300, 'd'), Qt::Key_Return);
  // 300 typed characters come back as the first 259.
  EXPECT_EQ(run_folder_browser(nullptr, "/"), std::string(259, 'd'));

  answer_browser("/typed/by/hand/", Qt::Key_Escape);
  EXPECT_EQ(run_folder_browser(nullptr, dir.file("Docs/")), std::nullopt);
}

TEST(folder_tree, PathSteps) {
  const struct {
    const char* path;
    strings steps;
  } cases[] = {
      {"/", {}},
      {"", {}},
      {"/home/ann/db/", {"home", "ann", "db"}},
      {"/home/ann/db", {"home", "ann", "db"}},
      {"//home/./ann//x/../db/", {"home", "ann", "db"}},
      {"/..", {}},
  };
  // Empty steps and "." are skipped, ".." drops the step before it, and ".." at the root stays at
  // the root.
  for (const auto& c : cases) EXPECT_EQ(path_steps(c.path), c.steps) << c.path;

  // A relative path is resolved from the current directory.
  strings relative = path_steps(std::filesystem::current_path().string());
  relative.push_back("data");
  EXPECT_EQ(path_steps("data/"), relative);
}

TEST(folder_tree, UnlistableFolderHasNoSubfolders) {
  // A missing folder, a plain file and a folder without permissions all give an empty list.
  EXPECT_TRUE(subfolder_names("/no/such/folder/").empty());
  testing::temp_dir dir;
  dir.write("file", "x");
  EXPECT_TRUE(subfolder_names(dir.file("file")).empty());
  if (geteuid() == 0) return;  // root reads any folder
  std::filesystem::create_directories(dir.file("locked/inner"));
  std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::none);
  EXPECT_TRUE(subfolder_names(dir.file("locked")).empty());
  // Gives the owner access back, so the folder does not stay locked after the test.
  std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_all);
}

}  // namespace
}  // namespace mnemara
