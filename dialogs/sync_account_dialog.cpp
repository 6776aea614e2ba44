/*
 * Edits the sync account name, key and server held in settings. The constructor splits
 * s.syncserver into host and port fields through server_entry_of and keeps the original string in
 * kept_server_. accept refuses a changed server that kept_server_value cannot turn into a stored
 * value. store_in runs only after acceptance and writes the fields back. run_sync_account_dialog
 * returns true only when the dialog was accepted and store_in changed something.
 */
#include "dialogs/sync_account_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <optional>
#include <string>

#include "dialogs/sync_account_texts.h"
#include "session/server_entry.h"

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
  // Example: with a limit of 3 and the text "ab" followed by a character beyond U+FFFF, left(3)
  // ends on the high surrogate, which is chopped to leave "ab".
  QString text = field->text().left(field->maxLength());
  if (!text.isEmpty() && text.back().isHighSurrogate()) text.chop(1);
  return text.toStdString();
}

QSpinBox* make_port_field(QWidget* parent, std::uint16_t port) {
  auto* field = new QSpinBox(parent);
  // QSpinBox clamps a stored port outside 1 to 65535 to the nearest end of that range.
  field->setRange(1, 65535);
  field->setValue(port);
  return field;
}

server_entry typed_server(const QLineEdit* host, const QSpinBox* port) {
  return {field_text(host), static_cast<std::uint16_t>(port->value())};
}

}  // namespace

sync_account_dialog::sync_account_dialog(QWidget* parent, const settings& s, text_language language)
    : QDialog(parent),
      kept_server_(s.syncserver),
      name_(make_field(this, s.regname, max_regname_chars)),
      key_(make_field(this, s.regkey, max_regkey_chars)),
      host_(make_field(this, server_entry_of(s.syncserver).host, max_syncserver_chars)),
      port_(make_port_field(this, server_entry_of(s.syncserver).port)),
      server_error_(new QLabel(qt_text(sync_account_text::bad_server, language), this)) {
  setWindowTitle(qt_text(sync_account_text::title, language));
  host_->setPlaceholderText("localhost");
  server_error_->setWordWrap(true);
  server_error_->hide();
  // textEdited fires only when the user types, so the error hides as soon as the host is changed,
  // but not when only the port is.
  connect(host_, &QLineEdit::textEdited, server_error_, &QWidget::hide);
  key_->setEchoMode(QLineEdit::Password);
  key_->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                            Qt::ImhNoAutoUppercase);

  auto* form = new QFormLayout;
  form->addRow(qt_text(sync_account_text::name, language), name_);
  form->addRow(qt_text(sync_account_text::key, language), key_);
  form->addRow(qt_text(sync_account_text::server, language), host_);
  form->addRow(qt_text(sync_account_text::port, language), port_);
  form->addRow(server_error_);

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
  // A fixed-size layout resizes the dialog to its size hint, so the dialog grows when
  // server_error_ is shown.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  name_->setFocus(Qt::OtherFocusReason);
}

void sync_account_dialog::accept() {
  const server_entry typed = typed_server(host_, port_);
  // Only a server that differs from the one read from the kept string is checked, so an unchanged
  // server passes even if kept_server_value would refuse it.
  if (typed != server_entry_of(kept_server_) && !kept_server_value(typed)) {
    server_error_->show();
    host_->setFocus(Qt::OtherFocusReason);
    return;
  }
  QDialog::accept();
}

bool sync_account_dialog::store_in(settings& s) const {
  std::string name = field_text(name_);
  std::string key = field_text(key_);
  // Fields left as they came keep the value as it was written.
  const server_entry typed = typed_server(host_, port_);
  std::string server = s.syncserver;
  if (typed != server_entry_of(s.syncserver))
    server = kept_server_value(typed).value_or(s.syncserver);
  // When nothing changed, s is left untouched and false tells the caller there is nothing to save.
  if (name == s.regname && key == s.regkey && server == s.syncserver) return false;
  s.regname = std::move(name);
  s.regkey = std::move(key);
  s.syncserver = std::move(server);
  return true;
}

bool run_sync_account_dialog(QWidget* parent, settings& s, text_language language) {
  sync_account_dialog dialog(parent, s, language);
  // The && runs store_in only after the dialog was accepted, as store_in requires.
  return dialog.exec() == QDialog::Accepted && dialog.store_in(s);
}

}  // namespace mnemara
