#include "dialogs/sync_account_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "dialogs/sync_account_texts.h"

namespace mnemara {
namespace {

QString qt_text(bilingual_text text, text_language language) {
  return QString::fromUtf8(in_language(text, language));
}

QLineEdit* make_field(QWidget* parent, const std::string& text, int max_chars) {
  auto* field = new QLineEdit(parent);
  // Both limits count UTF-16 code units, as the settings file does.
  field->setMaxLength(max_chars);
  field->setText(QString::fromStdString(text));
  // Room for a typical name without making the dialog wide.
  field->setMinimumWidth(field->fontMetrics().averageCharWidth() * 24);
  return field;
}

// The field's text within its limit; a character cut in half at the limit
// is left out whole rather than stored as a lone surrogate.
std::string field_text(const QLineEdit* field) {
  QString text = field->text().left(field->maxLength());
  if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
  return text.toStdString();
}

}  // namespace

sync_account_dialog::sync_account_dialog(QWidget* parent, const settings& s, text_language language)
    : QDialog(parent),
      name_(make_field(this, s.regname, max_regname_chars)),
      key_(make_field(this, s.regkey, max_regkey_chars)) {
  setWindowTitle(qt_text(sync_account_text::title, language));
  key_->setEchoMode(QLineEdit::Password);
  key_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                            Qt::ImhNoAutoUppercase);

  auto* form = new QFormLayout;
  form->addRow(qt_text(sync_account_text::name, language), name_);
  form->addRow(qt_text(sync_account_text::key, language), key_);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(qt_text(sync_account_text::ok, language), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(qt_text(sync_account_text::cancel, language),
                               QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  name_->setFocus(Qt::OtherFocusReason);
}

bool sync_account_dialog::store_in(settings& s) const {
  std::string name = field_text(name_);
  std::string key = field_text(key_);
  if (name == s.regname && key == s.regkey) return false;
  s.regname = std::move(name);
  s.regkey = std::move(key);
  return true;
}

bool run_sync_account_dialog(QWidget* parent, settings& s, text_language language) {
  sync_account_dialog dialog(parent, s, language);
  return dialog.exec() == QDialog::Accepted && dialog.store_in(s);
}

}  // namespace mnemara
