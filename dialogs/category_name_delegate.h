// Edits a category's name in place, at most 127 characters, and lets the
// dialog's OK and Cancel end an edit that is under way.
#pragma once

#include <QPointer>
#include <QStyledItemDelegate>

namespace mnemara {

// Characters a typed category name may have.
constexpr int max_name_chars = 127;

class category_name_delegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit category_name_delegate(QObject* parent = nullptr);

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
