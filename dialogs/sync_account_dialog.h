// The sync account dialog: the account name and key the sync commands log
// in with. The key is masked and goes nowhere but the settings file.
#pragma once

#include <QDialog>

#include "platform/bilingual_text.h"
#include "settings/settings.h"

class QLineEdit;
class QPushButton;

namespace mnemara {

// True when the user changed the account in s; the caller saves it.
bool run_sync_account_dialog(QWidget* parent, settings& s, text_language language);

class sync_account_dialog : public QDialog {
 public:
  // Opens with the account of s.
  sync_account_dialog(QWidget* parent, const settings& s, text_language language);

  QLineEdit* name_field() const { return name_; }
  QLineEdit* key_field() const { return key_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

  // Puts the typed account into s; true when that changed s.
  bool store_in(settings& s) const;

 private:
  QLineEdit* name_;
  QLineEdit* key_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace mnemara
