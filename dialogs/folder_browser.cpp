#include "dialogs/folder_browser.h"

#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <vector>

#include "dialogs/folder_tree.h"
#include "dialogs/natural_size.h"
#include "settings/settings.h"

namespace mnemara {
namespace {

inline constexpr bilingual_text title{"Choose Folder", "Wybierz folder"};
inline constexpr bilingual_text ok{"OK", "OK"};
inline constexpr bilingual_text cancel{"Cancel", "Anuluj"};

// Set on an item once its folder has been listed.
constexpr int filled_role = Qt::UserRole + 1;

QString qt_text(bilingual_text text, text_language language) {
  return QString::fromUtf8(in_language(text, language));
}

// Every folder may have subfolders until it is listed.
QTreeWidgetItem* make_item(const std::string& label) {
  auto* item = new QTreeWidgetItem(QStringList{QString::fromStdString(label)});
  item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
  return item;
}

QTreeWidget* make_tree(QWidget* parent) {
  auto* tree = new QTreeWidget(parent);
  tree->setHeaderHidden(true);
  tree->setRootIsDecorated(true);
  tree->setUniformRowHeights(true);
  // Long names scroll sideways instead of being cut.
  tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  tree->header()->setStretchLastSection(false);
  tree->addTopLevelItem(make_item("/"));
  return tree;
}

QTreeWidgetItem* child_named(QTreeWidgetItem* item, const QString& name) {
  for (int i = 0; i < item->childCount(); ++i) {
    if (item->child(i)->text(0) == name) return item->child(i);
  }
  return nullptr;
}

}  // namespace

folder_browser::folder_browser(QWidget* parent, const std::string& start, text_language language)
    : QDialog(parent), field_(new QLineEdit(this)), tree_(make_tree(this)) {
  setWindowTitle(qt_text(title, language));
  // The settings keep no longer data directory.
  field_->setMaxLength(max_data_dir_chars);
  field_->setText(QString::fromStdString(start));

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(qt_text(ok, language), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(qt_text(cancel, language), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(field_);
  layout->addWidget(tree_, 1);
  layout->addWidget(buttons);
  // Room for a few levels of folders with their names, not the whole window.
  const QFontMetrics metrics = fontMetrics();
  fit_natural_size(*this, parent, {metrics.averageCharWidth() * 60, metrics.lineSpacing() * 24});

  connect(tree_, &QTreeWidget::itemExpanded, this, &folder_browser::fill);
  QTreeWidgetItem* found = open_down_to(start);
  tree_->setCurrentItem(found);
  tree_->scrollToItem(found);
  // Only now: the opening selection must not replace the path the caller
  // gave, which may name a folder that does not exist yet.
  connect(tree_, &QTreeWidget::itemPressed, this, &folder_browser::show_path_of);
  connect(tree_, &QTreeWidget::currentItemChanged, this, &folder_browser::show_path_of);
  field_->setFocus(Qt::OtherFocusReason);
}

std::string folder_browser::chosen_path() const { return field_->text().toStdString(); }

std::string folder_browser::full_path_of(const QTreeWidgetItem* item) {
  std::vector<std::string> steps;
  for (; item && item->parent(); item = item->parent())
    steps.insert(steps.begin(), item->text(0).toStdString());
  return full_path(steps);
}

void folder_browser::fill(QTreeWidgetItem* item) {
  if (item->data(0, filled_role).toBool()) return;
  item->setData(0, filled_role, true);
  for (const std::string& name : subfolder_names(full_path_of(item)))
    item->addChild(make_item(name));
  item->setChildIndicatorPolicy(QTreeWidgetItem::DontShowIndicatorWhenChildless);
}

// Lists and expands the folders above the wanted one; the wanted folder
// itself stays closed. Returns its item, or its nearest existing parent's.
QTreeWidgetItem* folder_browser::open_down_to(const std::string& path) {
  QTreeWidgetItem* item = tree_->topLevelItem(0);
  for (const std::string& step : existing_steps(path_steps(path))) {
    fill(item);
    item->setExpanded(true);
    QTreeWidgetItem* child = child_named(item, QString::fromStdString(step));
    if (!child) break;
    item = child;
  }
  return item;
}

void folder_browser::show_path_of(QTreeWidgetItem* item) {
  if (item) field_->setText(QString::fromStdString(full_path_of(item)));
}

std::optional<std::string> run_folder_browser(QWidget* parent, const std::string& start) {
  folder_browser dialog(parent, start, system_text_language());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.chosen_path();
}

}  // namespace mnemara
