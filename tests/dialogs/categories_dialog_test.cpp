// The real dialog on the offscreen platform: its tree, the context menu from
// the mouse and the keyboard, and the commands that change the categories.
#include "dialogs/categories_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidgetItem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/category_deletion.h"
#include "dialogs/category_tree_widget.h"
#include "tests/dialogs/category_fixture.h"
#include "tests/support/modal_answer.h"

namespace mnemara {
namespace {

using testing::wait_until;

// Texts of all the menu's actions in order; a separator shows up as an empty text.
std::vector<std::string> texts_of(const QMenu* menu) {
  std::vector<std::string> texts;
  for (const QAction* action : menu->actions()) texts.push_back(action->text().toStdString());
  return texts;
}

// Chooses the menu's command as the keyboard would.
void choose(QMenu* menu, const char* command) {
  for (QAction* action : menu->actions()) {
    if (action->text() == command) {
      menu->setActiveAction(action);
      QTest::keyClick(menu, Qt::Key_Return);
      return;
    }
  }
  // The menu is closed even so, so no popup stays open after the failure.
  ADD_FAILURE() << "no command " << command;
  menu->close();
}

std::string text_of(const QTreeWidgetItem* item) { return item->text(0).toStdString(); }

class categories_dialog_test : public testing::category_fixture {
 protected:
  categories_dialog& open(selection_mode mode, text_language language = text_language::english) {
    // Assigning destroys any previous dialog, so a test may reopen it, as the language loop does.
    dialog = std::make_unique<categories_dialog>(nullptr, editor, s, mode, language);
    // The height leaves empty space below the last item for right_click's "no item" point.
    dialog->resize(400, 600);
    dialog->show();
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get(), testing::wait_ceiling_ms));
    return *dialog;
  }

  QTreeWidget* tree() const { return dialog->tree(); }

  // The item showing category index, found by its label's name.
  QTreeWidgetItem* item(const std::string& name) const {
    // Labels read "name (i:...)", so matching "name (" keeps "Sub A" from matching a longer name.
    // A missing or ambiguous name gives nullptr.
    const auto found = tree()->findItems(QString::fromStdString(name + " ("),
                                         Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.size() == 1 ? found.front() : nullptr;
  }

  // A right click on the item (none: below the last one); the menu it opens
  // goes to act.
  void right_click(QTreeWidgetItem* at, std::function<void(QMenu*)> act) {
    if (at) tree()->scrollToItem(at);
    const QPoint pos =
        at ? tree()->visualItemRect(at).center() : QPoint(4, tree()->viewport()->height() - 4);
    // The handler is registered before the event is sent, because the menu may run inside
    // sendEvent.
    testing::when_shown<QMenu>(&polls, std::move(act));
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, tree()->viewport()->mapToGlobal(pos));
    QApplication::sendEvent(tree()->viewport(), &event);
  }

  void run_command(QTreeWidgetItem* at, const char* command) {
    right_click(at, [command](QMenu* menu) { choose(menu, command); });
  }

  // F2 on the item: the menu's way is tested above, and a closing popup
  // may take the focus from the new editor on a slow machine.
  void start_rename(QTreeWidgetItem* at) {
    tree()->setCurrentItem(at);
    QTest::keyClick(tree(), Qt::Key_F2);
  }

  // The in-place editor, looked up in the tree rather than through the
  // focus: a busy machine may not have given the activation back yet.
  QLineEdit* name_editor() const {
    QLineEdit* editor = nullptr;
    // Polls until the editor exists; returns nullptr if it never appears within the wait.
    wait_until([&] {
      editor = tree()->viewport()->findChild<QLineEdit*>();
      return editor != nullptr;
    });
    return editor;
  }

  std::unique_ptr<categories_dialog> dialog;
  QObject polls;  // waiting answers die with the test
};

TEST_F(categories_dialog_test, FilterTreeShowsCountsAndChecksAndReturnsTheCheckedOnOk) {
  // Bit 2 checks Sub A (index 2).
  s.acs2 = selection_bits{0b00000100};
  open(selection_mode::from_queue);
  ASSERT_EQ(tree()->topLevelItemCount(), 3);
  QTreeWidgetItem* name_item = tree()->topLevelItem(1);
  // Counts include subcategories: i 3 + 2 = 5, r 1 + 2 = 3, q 2 + 1 + 1 = 4.
  EXPECT_EQ(text_of(name_item), "Name (i:5,r:3,q:4)");
  ASSERT_EQ(name_item->childCount(), 2);
  EXPECT_EQ(name_item->child(0)->checkState(0), Qt::Checked);
  EXPECT_FALSE(name_item->isExpanded()) << "three categories at the top";

  item("Idle")->setCheckState(0, Qt::Checked);
  QTest::keyClick(tree(), Qt::Key_Return);
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  // The list ends with -1. Checking Idle (index 4) adds bit 4, so acs2 becomes 0b00010100.
  EXPECT_EQ(dialog->filter(), (category_selection{idle, sub_a, -1}));
  EXPECT_EQ(s.acs2, (selection_bits{0b00010100}));
}

// The label's letters are explained under the tree and spelled out in each
// item's tooltip, in the dialog's language.
TEST_F(categories_dialog_test, TheCountsAreExplainedInBothLanguages) {
  const struct {
    text_language language;
    const char* legend;
    const char* name_tip;
  } cases[] = {
      {text_language::english, "i: items, r: reviews due, q: waiting in the queue",
       "Items: 5\nReviews due: 3\nWaiting in the queue: 4"},
      {text_language::polish, "i: elementy, r: powtórki do zrobienia, q: czekające w kolejce",
       "Elementy: 5\nPowtórki do zrobienia: 3\nCzekające w kolejce: 4"},
  };
  for (const auto& c : cases) {
    // Tags any failure with the language's legend.
    SCOPED_TRACE(c.legend);
    open(selection_mode::from_queue, c.language);
    const auto* legend = dialog->findChild<QLabel*>("legend");
    ASSERT_NE(legend, nullptr);
    EXPECT_TRUE(legend->isVisible());
    EXPECT_EQ(legend->text().toStdString(), c.legend);
    const QTreeWidgetItem* name_item = item("Name");
    ASSERT_NE(name_item, nullptr);
    EXPECT_EQ(name_item->toolTip(0).toStdString(), c.name_tip);
  }
}

TEST_F(categories_dialog_test, ScheduledFilterOpensItsOneTopLevelCategoryExpanded) {
  // Idle has no due review and Sub B has no items, so Name is left alone at the top and opens
  // expanded.
  open(selection_mode::scheduled_reviews);
  ASSERT_EQ(tree()->topLevelItemCount(), 1);
  EXPECT_TRUE(tree()->topLevelItem(0)->isExpanded());
  EXPECT_EQ(text_of(tree()->topLevelItem(0)->child(0)), "Sub A (i:2,r:2,q:1)");
  EXPECT_EQ(tree()->topLevelItem(0)->childCount(), 1);
}

TEST_F(categories_dialog_test, ChooseOneSelectsTheNewItemsCategoryAndKeepsEachSelection) {
  // acs3 holds one category index, not bits.
  s.acs3 = sub_b;
  open(selection_mode::new_items);
  EXPECT_EQ(tree()->currentItem(), item("Sub B"));
  EXPECT_EQ(item("Sub B")->data(0, Qt::CheckStateRole), QVariant()) << "no check boxes";
  // Down moves from Sub B to Idle, and the choice is saved without pressing OK.
  QTest::keyClick(tree(), Qt::Key_Down);
  EXPECT_EQ(s.acs3, idle) << "kept at once";
  // Escape rejects the dialog but does not undo the saved choice.
  QTest::keyClick(tree(), Qt::Key_Escape);
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  EXPECT_EQ(s.acs3, idle);
}

TEST_F(categories_dialog_test, MenuOpensFromMouseLongPressAndKeyboardForTheRightItem) {
  const std::vector<std::string> on_item = {"Create New Category", "Create New Subcategory",
                                            "Edit Category Name", "Delete Category"};
  open(selection_mode::from_queue);
  std::vector<std::string> seen;
  auto record = [&seen](QMenu* menu) {
    seen = texts_of(menu);
    menu->close();
  };

  right_click(item("Idle"), record);
  EXPECT_EQ(seen, on_item);
  // The point below the last item hits nothing, so only creation is offered.
  right_click(nullptr, record);
  EXPECT_EQ(seen, std::vector<std::string>{"Create New Category"}) << "no item hit";

  seen.clear();
  const QPoint pos = tree()->visualItemRect(item("Idle")).center();
  testing::when_shown<QMenu>(&polls, record);
  // The button stays pressed until the menu appears; only then is it released.
  QTest::mousePress(tree()->viewport(), Qt::LeftButton, {}, pos);
  EXPECT_TRUE(wait_until([&seen] { return !seen.empty(); })) << "held still: a long press";
  QTest::mouseRelease(tree()->viewport(), Qt::LeftButton, {}, pos);
  EXPECT_EQ(seen, on_item);

  seen.clear();
  tree()->setCurrentItem(item("Name"));
  testing::when_shown<QMenu>(&polls, record);
  // Shift+F10 opens the menu for the current item.
  QTest::keyClick(tree(), Qt::Key_F10, Qt::ShiftModifier);
  EXPECT_EQ(seen, on_item);
}

TEST_F(categories_dialog_test, DeleteIsNotOfferedForTheOnlyCategory) {
  // Deletes from the last index down to 1, leaving only category 0.
  for (int k = category_count() - 1; k > 0; --k) delete_category(k);
  open(selection_mode::from_queue);
  std::vector<std::string> seen;
  right_click(tree()->topLevelItem(0), [&seen](QMenu* menu) {
    seen = texts_of(menu);
    menu->close();
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"Create New Category", "Create New Subcategory",
                                            "Edit Category Name"}));
}

TEST_F(categories_dialog_test, NewSubcategoryGoesUnderItsParentWithZeroCounts) {
  open(selection_mode::from_queue);
  int max_length = 0;
  testing::when_shown<QInputDialog>(&polls, [&max_length](QInputDialog* prompt) {
    EXPECT_EQ(prompt->labelText(), "New subcategory name:");
    // Read inside the handler, while the prompt still exists.
    max_length = prompt->findChild<QLineEdit*>()->maxLength();
    prompt->setTextValue("Verbs");
    prompt->accept();
  });
  run_command(item("Sub A"), "Create New Subcategory");
  EXPECT_EQ(max_length, 127);
  QTreeWidgetItem* verbs = item("Verbs");
  ASSERT_NE(verbs, nullptr);
  EXPECT_EQ(text_of(verbs), "Verbs (i:0,r:0,q:0)");
  EXPECT_EQ(verbs->parent(), item("Sub A"));
  EXPECT_EQ(tree()->currentItem(), verbs);
  // The new category is appended at the end of the table.
  EXPECT_EQ(db.category_table.back()->parent, sub_a);

  // A name that is there already adds nothing.
  const int before = category_count();
  // "Idle" already exists at the top level.
  testing::when_shown<QInputDialog>(&polls, [](QInputDialog* prompt) {
    prompt->setTextValue("Idle");
    prompt->accept();
  });
  run_command(nullptr, "Create New Category");
  EXPECT_EQ(category_count(), before);
  EXPECT_EQ(tree()->topLevelItemCount(), 3);
}

TEST_F(categories_dialog_test, RenameInPlaceEndsOnFirstOkAndTheSecondAccepts) {
  open(selection_mode::from_queue);
  start_rename(item("Sub A"));
  QLineEdit* editor = name_editor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->text(), "Sub A") << "the bare name";
  EXPECT_EQ(editor->maxLength(), 127);
  editor->selectAll();
  QTest::keyClicks(editor, "Verbs");

  // The first OK only ends the in-place edit and renames; the dialog stays open.
  QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(name_of(sub_a), "Verbs");
  EXPECT_NE(item("Verbs"), nullptr);
  EXPECT_EQ(text_of(item("Verbs")), "Verbs (i:2,r:2,q:1)");

  QTest::mouseClick(dialog->ok_button(), Qt::LeftButton);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
}

TEST_F(categories_dialog_test, CancelDuringRenameKeepsTheNameAndTheDialog) {
  open(selection_mode::from_queue);
  start_rename(item("Idle"));
  QLineEdit* editor = name_editor();
  ASSERT_NE(editor, nullptr);
  QTest::keyClicks(editor, " more");
  // Cancel ends the edit without renaming and does not close the dialog.
  QTest::mouseClick(dialog->cancel_button(), Qt::LeftButton);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(name_of(idle), "Idle");
  EXPECT_EQ(text_of(item("Idle")), "Idle (i:1,r:0,q:0)");
}

TEST_F(categories_dialog_test, RenameToASiblingsNameIsRefusedWithABox) {
  open(selection_mode::from_queue, text_language::polish);
  start_rename(item("Sub A"));
  QLineEdit* editor = name_editor();
  ASSERT_NE(editor, nullptr);
  editor->setText("Sub B");
  std::string said;
  // The handler clicks the box's first button; wait_until below waits for it to have run.
  testing::when_shown<QMessageBox>(&polls, [&said](QMessageBox* box) {
    said = (box->windowTitle() + "|" + box->text()).toStdString();
    box->buttons().front()->click();
  });
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_TRUE(wait_until([&said] { return !said.empty(); }));
  EXPECT_EQ(said, "Kategoria już istnieje|Kategoria z taką nazwą już istnieje.");
  EXPECT_EQ(name_of(sub_a), "Sub A");
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(categories_dialog_test, DeleteAsksWhenThereIsSomethingAndKeepsExpandedCategoriesOpen) {
  // Words under Idle and Nouns under Words give a nested pair to expand and delete.
  const int words = add_category("Words", idle);
  add_category("Nouns", words);
  open(selection_mode::from_queue);
  item("Idle")->setExpanded(true);
  item("Words")->setExpanded(true);
  item("Name")->setExpanded(true);

  std::string asked;
  testing::when_shown<QMessageBox>(&polls, [&asked](QMessageBox* box) {
    asked = box->windowTitle().toStdString();
    for (QAbstractButton* button : box->buttons()) {
      // "&Yes" carries the mnemonic marker in the button's text.
      if (button->text() == "&Yes") button->click();
    }
  });
  run_command(item("Sub B"), "Delete Category");
  EXPECT_EQ(asked, "Deleting Category") << "one queued item";
  EXPECT_EQ(item("Sub B"), nullptr);
  // Sub B's one queued item is gone, so Name's q count drops from 4 to 3.
  EXPECT_EQ(text_of(item("Name")), "Name (i:5,r:3,q:3)") << "counted again";
  EXPECT_TRUE(item("Name")->isExpanded());
  EXPECT_TRUE(item("Words")->isExpanded()) << "found by identifier after moving down";
  EXPECT_FALSE(item("Sub A")->isExpanded());

  asked.clear();
  testing::when_shown<QMessageBox>(&polls, [&asked](QMessageBox* box) {
    asked = box->windowTitle().toStdString();
    // Rejecting would keep the category; since Nouns goes anyway, no box was shown.
    box->reject();
  });
  run_command(item("Nouns"), "Delete Category");
  EXPECT_EQ(asked, "") << "nothing in it, nothing asked";
  EXPECT_EQ(item("Nouns"), nullptr);
}

TEST_F(categories_dialog_test, RunReturnsTheChoiceOfTheDialog) {
  // Bit 1 checks Name (index 1).
  s.acs1 = selection_bits{0b00000010};
  // The dialog is modal inside run_categories_dialog, so Return is pressed from the handler once
  // it is shown.
  testing::when_shown<categories_dialog>(
      &polls, [](categories_dialog* shown) { QTest::keyClick(shown->tree(), Qt::Key_Return); });
  const categories_dialog_result result = run_categories_dialog(
      nullptr, editor, s, selection_mode::scheduled_reviews, text_language::english);
  EXPECT_TRUE(result.accepted);
  EXPECT_EQ(result.filter, (category_selection{name, -1}));
}

}  // namespace
}  // namespace mnemara
