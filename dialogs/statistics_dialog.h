// The Statistics dialog: the page of figures, read-only, sized to the window.
#pragma once

#include <QDialog>

#include "dialogs/statistics_text.h"
#include "session/text_language.h"

class QPlainTextEdit;
class QPushButton;

namespace mnemara {

void run_statistics_dialog(QWidget* parent, const statistics_figures& figures,
                           text_language language);

class statistics_dialog : public QDialog {
 public:
  statistics_dialog(QWidget* parent, const statistics_figures& figures, text_language language);

  QPlainTextEdit* page() const { return page_; }
  QPushButton* ok_button() const { return ok_; }

 private:
  QPlainTextEdit* page_;
  QPushButton* ok_;
};

}  // namespace mnemara
