// The settings dialog: data directory, soft limit, button blocking, what
// Skip does, when failed items come back and three review switches. OK
// stores into the settings record, Cancel leaves it as it was. A new data
// directory that does not exist is created only when the user agrees; else
// the dialog stays open.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/bilingual_text.h"
#include "settings/settings.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace mnemara {

// Asks for a folder, starting at `start`; nothing when the user gave up.
using folder_chooser =
    std::function<std::optional<std::string>(QWidget* parent, const std::string& start)>;

// The leading decimal digits of text, 0 when there are none; saturates
// rather than wrapping.
std::int32_t leading_decimal(std::string_view text);

struct settings_dialog_outcome {
  bool accepted = false;
  std::int32_t softlimit_before = 0;  // whether to cut today's load: app/settings_change.h
  bool data_dir_changed = false;      // used only after a restart
};

settings_dialog_outcome run_settings_dialog(QWidget* parent, settings& s, text_language language,
                                            folder_chooser browse);

class settings_dialog : public QDialog {
 public:
  settings_dialog(QWidget* parent, const settings& s, text_language language,
                  folder_chooser browse);

  QLineEdit* data_dir_field() const { return data_dir_; }
  QPushButton* browse_button() const { return browse_button_; }
  QLineEdit* soft_limit_field() const { return soft_limit_; }
  QLineEdit* block_buttons_field() const { return block_buttons_; }
  QComboBox* skip_list() const { return skip_; }
  QComboBox* relearn_list() const { return relearn_; }
  QCheckBox* random_pick_box() const { return random_pick_; }
  QCheckBox* auto_open_images_box() const { return auto_open_images_; }
  QCheckBox* mix_reviews_box() const { return mix_reviews_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

  // Puts what the controls show into s.
  void store_in(settings& s) const;

  // OK: closes once the data directory exists or is empty (the default).
  void accept() override;

 private:
  void browse_for_data_dir();
  bool data_dir_ready();

  text_language language_;
  std::string data_dir_before_;
  folder_chooser browse_;
  QLineEdit* data_dir_;
  QPushButton* browse_button_;
  QLineEdit* soft_limit_;
  QLineEdit* block_buttons_;
  QComboBox* skip_;
  QComboBox* relearn_;
  QCheckBox* random_pick_;
  QCheckBox* auto_open_images_;
  QCheckBox* mix_reviews_;
  QPushButton* ok_;
  QPushButton* cancel_;
};

}  // namespace mnemara
