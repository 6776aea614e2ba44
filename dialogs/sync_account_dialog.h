// The sync account dialog: the server the sync commands go to and the
// account name and key they log in with. The key is masked and goes nowhere
// but the settings file.
#pragma once

#include <QDialog>

#include <string>

#include "platform/bilingual_text.h"
#include "settings/settings.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace mnemara {

// True when the user changed the account or the server in s; the caller
// saves it.
bool run_sync_account_dialog(QWidget* parent, settings& s, text_language language);

class sync_account_dialog : public QDialog {
 public:
  // Opens with the account of s.
  sync_account_dialog(QWidget* parent, const settings& s, text_language language);

  QLineEdit* name_field() const { return name_; }
  QLineEdit* key_field() const { return key_; }
  QLineEdit* host_field() const { return host_; }
  QSpinBox* port_field() const { return port_; }
  // Says why the server cannot be kept; hidden while it can.
  QLabel* server_error() const { return server_error_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

  // Puts the typed account and server into s; true when that changed s.
  // Only after the dialog was accepted: the server is checked then.
  bool store_in(settings& s) const;

  // OK keeps the dialog open while the server cannot be kept.
  void accept() override;

 private:
  std::string kept_server_;
  QLineEdit* name_;
  QLineEdit* key_;
  QLineEdit* host_;
  QSpinBox* port_;
  QLabel* server_error_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace mnemara
