// The Statistics dialog: the page of figures, read-only, and the chart of
// the reviews ahead, at their natural size centred on the window.
#pragma once

#include <QDialog>

#include "dialogs/statistics_text.h"
#include "platform/bilingual_text.h"

class QPlainTextEdit;
class QPushButton;

namespace mnemara {

class forecast_chart;

void run_statistics_dialog(QWidget* parent, const statistics_figures& figures,
                           text_language language);

class statistics_dialog : public QDialog {
 public:
  statistics_dialog(QWidget* parent, const statistics_figures& figures, text_language language);

  QPlainTextEdit* page() const { return page_; }
  QPushButton* ok_button() const { return ok_; }
  forecast_chart* chart() const { return chart_; }

 private:
  QPlainTextEdit* page_;
  forecast_chart* chart_;
  QPushButton* ok_;
};

}  // namespace mnemara
