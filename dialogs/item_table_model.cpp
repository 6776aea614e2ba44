/*
 * Shows an item_browser's rows as a flat Qt table whose row count, column count and cell texts are
 * read from the browser only when the view asks, in the window's language. Any change to the set
 * or order of rows runs inside reload, which brackets it with a model reset. row_changed and
 * all_changed leave the rows as they are and only tell the view to read cells again. Sorting is a
 * reload around the browser's own sort.
 */
#include "dialogs/item_table_model.h"

#include <QString>

namespace mnemara {

item_table_model::item_table_model(item_browser& browser, text_language language, QObject* parent)
    : QAbstractTableModel(parent), browser_(browser), language_(language) {}

int item_table_model::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(browser_.row_count());
}

int item_table_model::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : browser_column_count;
}

QVariant item_table_model::data(const QModelIndex& index, int role) const {
  // Rows found before something was freed may point at freed items: the
  // window refreshes them before it shows them again.
  if (!index.isValid() || browser_.stale() ||
      static_cast<std::size_t>(index.row()) >= browser_.row_count())
    return {};
  const auto column = static_cast<browser_column>(index.column());
  if (role == Qt::TextAlignmentRole) {
    // Every column from interval onward counts as a number and is right-aligned, so this relies on
    // browser_column listing its number columns last.
    const bool number = column >= browser_column::interval;
    return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
  }
  // A tooltip gets the same text as the cell, so a cell cut off by its column width can still be
  // read in full.
  if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
  return QString::fromStdString(
      browser_.cell(static_cast<std::size_t>(index.row()), column, language_));
}

QVariant item_table_model::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= browser_column_count)
    return {};
  return QString::fromUtf8(
      in_language(browser_column_title(static_cast<browser_column>(section)), language_));
}

void item_table_model::sort(int column, Qt::SortOrder order) {
  reload([&] {
    // A column outside 0 to browser_column_count-1, such as -1, becomes no column, which means the
    // lists' own order.
    const std::optional<browser_column> by =
        column >= 0 && column < browser_column_count
            ? std::optional(static_cast<browser_column>(column))
            : std::nullopt;
    browser_.sort(by, order == Qt::DescendingOrder);
  });
}

void item_table_model::reload(const std::function<void()>& change) {
  beginResetModel();
  change();
  endResetModel();
}

void item_table_model::row_changed(int row) {
  emit dataChanged(index(row, 0), index(row, browser_column_count - 1));
}

void item_table_model::all_changed() {
  // Skipped on an empty table, where the last row would be -1 and both indexes would be invalid.
  if (rowCount() > 0)
    emit dataChanged(index(0, 0), index(rowCount() - 1, browser_column_count - 1));
}

}  // namespace mnemara
