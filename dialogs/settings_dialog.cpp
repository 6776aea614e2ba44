/*
 * Builds the settings form from a settings record, checks the data directory when OK is pressed
 * and writes the controls back into the record. run_settings_dialog is the way in: it notes the
 * soft limit and data directory first, runs the dialog modally and calls store_in only when the
 * dialog was accepted. Number fields take digits only and are read back through leading_decimal,
 * which saturates instead of overflowing. accept is overridden so that OK closes only once
 * data_dir_ready agrees, while Cancel and Escape reject and leave the record as it was.
 */
#include "dialogs/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>
#include <utility>

#include "dialogs/settings_texts.h"

namespace mnemara {
namespace {

// Nine digits always fit the record's 32-bit fields.
constexpr int max_number_digits = 9;

QString qt_text(bilingual_text text, text_language language) {
  return QString::fromUtf8(in_language(text, language));
}

// The validator takes digits only and the length is capped at nine characters. The width is that
// of nine zeros plus four more characters.
QLineEdit* make_number_field(QWidget* parent, std::int64_t value) {
  auto* field = new QLineEdit(QString::number(value), parent);
  field->setMaxLength(max_number_digits);
  field->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), field));
  field->setInputMethodHints(Qt::ImhDigitsOnly);
  field->setMaximumWidth(field->fontMetrics().horizontalAdvance('0') * (max_number_digits + 4));
  return field;
}

QLineEdit* make_data_dir_field(QWidget* parent, const std::string& path) {
  auto* field = new QLineEdit(QString::fromStdString(path), parent);
  field->setMaxLength(max_data_dir_chars);
  // Room for a typical home-folder path.
  field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 40);
  return field;
}

QCheckBox* make_check_box(QWidget* parent, bilingual_text text, text_language language,
                          std::uint32_t value) {
  auto* box = new QCheckBox(qt_text(text, language), parent);
  box->setChecked(value != 0);
  return box;
}

QLabel* make_note(QWidget* parent, bilingual_text text, text_language language) {
  auto* note = new QLabel(qt_text(text, language), parent);
  note->setWordWrap(true);
  return note;
}

// An empty field reads as 0, because leading_decimal stops at the first character that is not a
// digit.
std::int32_t field_number(const QLineEdit* field) {
  return leading_decimal(field->text().toStdString());
}

}  // namespace

std::int32_t leading_decimal(std::string_view text) {
  constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
  std::int32_t value = 0;
  for (const char c : text) {
    // Stops at the first character that is not a digit, so "12ab" gives 12 and "-5" gives 0.
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    // Tests whether value*10+digit would pass INT32_MAX before computing it. With value 214748364
    // and digit 8, (2147483647-8)/10 is 214748363, which is below value, so max is returned. Digit
    // 7 gives 214748364 and fits exactly.
    if (value > (max - digit) / 10) return max;
    value = value * 10 + digit;
  }
  return value;
}

settings_dialog::settings_dialog(QWidget* parent, const settings& s, text_language language,
                                 folder_chooser browse)
    : QDialog(parent),
      language_(language),
      data_dir_before_(s.pathtodatadir),
      browse_(std::move(browse)),
      data_dir_(make_data_dir_field(this, s.pathtodatadir)),
      browse_button_(new QPushButton(qt_text(settings_text::browse, language), this)),
      soft_limit_(make_number_field(this, s.softlimit)),
      block_buttons_(make_number_field(this, s.blockbuttons)),
      skip_(new QComboBox(this)),
      relearn_(new QComboBox(this)),
      random_pick_(make_check_box(this, settings_text::random_pick, language, s.randompick)),
      auto_open_images_(
          make_check_box(this, settings_text::auto_open_images, language, s.autoopenimages)),
      mix_reviews_(
          make_check_box(this, settings_text::mix_reviews, language, s.mixreviewsfromdifcats)) {
  setWindowTitle(qt_text(settings_text::title, language));
  browse_button_->setToolTip(qt_text(settings_text::browse_tip, language));
  // With auto-default off, Browse does not become the default button when it has focus, so Enter
  // keeps going to OK, which is made the default below.
  browse_button_->setAutoDefault(false);
  connect(browse_button_, &QPushButton::clicked, this, &settings_dialog::browse_for_data_dir);
  skip_->addItem(qt_text(settings_text::skip_temporarily, language));
  skip_->addItem(qt_text(settings_text::skip_in_session, language));
  // Any stored skipmode other than 1 shows the first entry, so an unknown value is written back as
  // 0 when OK is pressed.
  skip_->setCurrentIndex(s.skipmode == 1 ? 1 : 0);
  relearn_->addItem(qt_text(settings_text::relearn_today, language));
  relearn_->addItem(qt_text(settings_text::relearn_tomorrow, language));
  relearn_->setCurrentIndex(s.relearn == 1 ? 1 : 0);

  auto* data_dir_label = new QLabel(qt_text(settings_text::data_dir, language), this);
  data_dir_label->setBuddy(data_dir_);
  auto* data_dir_row = new QHBoxLayout;
  data_dir_row->addWidget(data_dir_, 1);
  data_dir_row->addWidget(browse_button_);

  auto* form = new QFormLayout;
  // A field that does not fit beside its label goes below it: the dialog
  // keeps to the main window's width, however narrow.
  form->setRowWrapPolicy(QFormLayout::WrapLongRows);
  form->addRow(data_dir_label, data_dir_row);
  form->addRow(QString(), make_note(this, settings_text::restart_note, language));
  form->addRow(qt_text(settings_text::soft_limit, language), soft_limit_);
  // The note row is added only when the note has text in the chosen language.
  if (*in_language(settings_text::soft_limit_note, language) != '\0') {
    form->addRow(QString(), make_note(this, settings_text::soft_limit_note, language));
  }
  form->addRow(qt_text(settings_text::block_buttons, language), block_buttons_);
  block_buttons_->setToolTip(qt_text(settings_text::block_buttons_tip, language));
  form->addRow(qt_text(settings_text::skip, language), skip_);
  form->addRow(qt_text(settings_text::relearn, language), relearn_);
  form->addRow(random_pick_);
  form->addRow(auto_open_images_);
  form->addRow(mix_reviews_);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(qt_text(settings_text::ok, language), QDialogButtonBox::AcceptRole);
  cancel_ =
      buttons->addButton(qt_text(settings_text::cancel, language), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  // On a small screen at a large scale the fields scroll; OK and Cancel stay
  // in view.
  auto* fields = new QWidget;
  fields->setLayout(form);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(fields);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  // The scroll area itself never takes focus, so Tab moves straight between the fields.
  scroll->setFocusPolicy(Qt::NoFocus);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(scroll, 1);
  layout->addWidget(buttons);
  // Dialogs cover the main window, as its panes do.
  if (parent) setGeometry(parent->window()->geometry());
  data_dir_->setFocus(Qt::OtherFocusReason);
}

void settings_dialog::browse_for_data_dir() {
  // Without a chooser, the Browse button does nothing.
  if (!browse_) return;
  const std::optional<std::string> chosen = browse_(this, data_dir_->text().toStdString());
  if (chosen) data_dir_->setText(QString::fromStdString(*chosen));
}

void settings_dialog::accept() {
  if (data_dir_ready()) QDialog::accept();
}

// A path typed by mistake must not become an empty database on the next
// start: a folder that is not there is made only when the user says so.
bool settings_dialog::data_dir_ready() {
  const QString path = data_dir_->text();
  // There is no question when the field is empty, unchanged since the dialog opened, or already a
  // folder, so a stored path that has gone missing can still be kept.
  if (path.isEmpty() || path.toStdString() == data_dir_before_ || QFileInfo(path).isDir())
    return true;
  QMessageBox ask(QMessageBox::Question, qt_text(settings_text::missing_caption, language_),
                  qt_text(settings_text::missing_question, language_).arg(path),
                  QMessageBox::NoButton, this);
  QPushButton* yes = ask.addButton(qt_text(settings_text::yes, language_), QMessageBox::YesRole);
  QPushButton* no = ask.addButton(qt_text(settings_text::no, language_), QMessageBox::NoRole);
  // No is both the default and the Escape answer, so neither Enter nor Escape creates a folder.
  ask.setDefaultButton(no);
  ask.setEscapeButton(no);
  ask.exec();
  // mkpath also makes any missing parent folders. If it fails, a warning follows and the dialog
  // stays open.
  if (ask.clickedButton() == yes && QDir().mkpath(path)) return true;
  if (ask.clickedButton() == yes) {
    QMessageBox failed(QMessageBox::Warning, qt_text(settings_text::missing_caption, language_),
                       qt_text(settings_text::cannot_create, language_).arg(path),
                       QMessageBox::NoButton, this);
    failed.addButton(qt_text(settings_text::ok, language_), QMessageBox::AcceptRole);
    failed.exec();
  }
  // Focus returns to the field with its text selected, ready for the path to be retyped.
  data_dir_->setFocus(Qt::OtherFocusReason);
  data_dir_->selectAll();
  return false;
}

void settings_dialog::store_in(settings& s) const {
  s.pathtodatadir = data_dir_->text().toStdString();
  s.softlimit = field_number(soft_limit_);
  // field_number never returns a negative value, so the cast to unsigned keeps the number
  // unchanged.
  s.blockbuttons = static_cast<std::uint32_t>(field_number(block_buttons_));
  s.skipmode = static_cast<std::uint32_t>(skip_->currentIndex());
  s.relearn = static_cast<std::uint32_t>(relearn_->currentIndex());
  s.randompick = random_pick_->isChecked() ? 1 : 0;
  s.autoopenimages = auto_open_images_->isChecked() ? 1 : 0;
  s.mixreviewsfromdifcats = mix_reviews_->isChecked() ? 1 : 0;
}

settings_dialog_outcome run_settings_dialog(QWidget* parent, settings& s, text_language language,
                                            folder_chooser browse) {
  settings_dialog_outcome outcome;
  // Taken before the dialog runs, because store_in overwrites s.softlimit.
  outcome.softlimit_before = s.softlimit;
  const std::string data_dir_before = s.pathtodatadir;
  {
    settings_dialog dialog(parent, s, language, std::move(browse));
    outcome.accepted = dialog.exec() == QDialog::Accepted;
    if (outcome.accepted) dialog.store_in(s);
  }
  // Compared with the path held before the dialog ran. On Cancel, s is left untouched, so this is
  // false.
  outcome.data_dir_changed = s.pathtodatadir != data_dir_before;
  return outcome;
}

}  // namespace mnemara
