// The browser's table: a virtual model over item_browser's rows. Cells are
// made when the view asks for them, so only the visible rows are read.
#pragma once

#include <QAbstractTableModel>
#include <functional>

#include "platform/bilingual_text.h"
#include "session/item_browser.h"

namespace mnemara {

class item_table_model : public QAbstractTableModel {
  Q_OBJECT

 public:
  item_table_model(item_browser& browser, text_language language, QObject* parent);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // A column below 0 is the lists' own order.
  void sort(int column, Qt::SortOrder order) override;

  // Runs a change of the rows (a search, a filter, a refresh) as one reset.
  void reload(const std::function<void()>& change);
  // The row's cells changed (an edit saved).
  void row_changed(int row);
  // Every cell may show another value (a grade elsewhere): the view reads
  // again only the rows it shows.
  void all_changed();

 private:
  item_browser& browser_;
  text_language language_;
};

}  // namespace mnemara
