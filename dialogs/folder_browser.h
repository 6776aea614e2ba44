// The folder browser: a path field above a tree of the folders from "/".
// Folders are listed when they are expanded, so opening stays quick on a
// file system of any size.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "platform/bilingual_text.h"

class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mnemara {

// The path the user chose (OK), or none (Cancel). Opens with `start` in
// the field and its folder, or nearest existing parent, selected.
std::optional<std::string> run_folder_browser(QWidget* parent, const std::string& start);

class folder_browser : public QDialog {
 public:
  folder_browser(QWidget* parent, const std::string& start, text_language language);

  QLineEdit* path_field() const { return field_; }
  QTreeWidget* tree() const { return tree_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

  std::string chosen_path() const;
  // The item's path from the root, ending in "/".
  static std::string full_path_of(const QTreeWidgetItem* item);

 private:
  void fill(QTreeWidgetItem* item);
  QTreeWidgetItem* open_down_to(const std::string& path);
  void show_path_of(QTreeWidgetItem* item);

  QLineEdit* field_;
  QTreeWidget* tree_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace mnemara
