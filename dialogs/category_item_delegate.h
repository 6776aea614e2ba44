// Draws the category tree's items a little apart, for a finger or a long
// press, and edits a name in place: at most 127 characters, and the dialog's
// OK and Cancel can end an edit that is under way.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace mnemara {

// Characters a typed category name may have.
constexpr int max_name_chars = 127;

class category_item_delegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit category_item_delegate(QObject* parent = nullptr);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;

  bool editing() const { return !editor_.isNull(); }
  // Ends the edit keeping the typed text.
  void finish();
  // Ends the edit, the item's text as it was.
  void cancel();

 private:
  mutable QPointer<QWidget> editor_;
};

}  // namespace mnemara
