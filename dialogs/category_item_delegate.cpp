/*
 * Gives each row of the category tree a few more pixels of height and keeps a weak pointer to the
 * name editor it creates, so the dialog can end an edit: finish commits then closes, cancel closes
 * reverting, and closing in any way clears the pointer, turning editing() false.
 */
#include "dialogs/category_item_delegate.h"

#include <QLineEdit>

namespace mnemara {

category_item_delegate::category_item_delegate(QObject* parent) : QStyledItemDelegate(parent) {
  // The view deletes a closed editor only later; it is no edit from now on.
  connect(this, &QAbstractItemDelegate::closeEditor, this, [this] { editor_ = nullptr; });
}

QSize category_item_delegate::sizeHint(const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const {
  constexpr int row_gap = 4;  // logical pixels
  return QStyledItemDelegate::sizeHint(option, index) + QSize(0, row_gap);
}

QWidget* category_item_delegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  // Only a line edit gets the length cap; any other editor is left as created.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) line->setMaxLength(max_name_chars);
  editor_ = editor;
  return editor;
}

void category_item_delegate::finish() {
  if (QWidget* editor = editor_) {
    emit commitData(editor);
    emit closeEditor(editor, QAbstractItemDelegate::NoHint);
  }
}

void category_item_delegate::cancel() {
  if (QWidget* editor = editor_) emit closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
}

}  // namespace mnemara
