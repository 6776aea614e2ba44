// The About box: the program's version and a line about the project.
#pragma once

#include <QDialog>

#include "platform/bilingual_text.h"

class QLabel;
class QPushButton;

namespace mnemara {

void run_about_dialog(QWidget* parent, text_language language);

class about_dialog : public QDialog {
 public:
  about_dialog(QWidget* parent, text_language language);

  QLabel* version_label() const { return version_; }
  QPushButton* ok_button() const { return ok_; }

 private:
  QLabel* version_;
  QPushButton* ok_;
};

}  // namespace mnemara
