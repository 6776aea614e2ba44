/*
 * Shows the statistics page built by statistics_text in a read-only text view, with a
 * forecast_chart of the figures' forecast below it and a single OK button. run_statistics_dialog
 * builds the dialog on the stack and runs it modally, and the widgets, being parented to the
 * dialog, are destroyed with it.
 */
#include "dialogs/statistics_dialog.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogs/forecast_chart.h"
#include "dialogs/natural_size.h"

namespace mnemara {
namespace {

inline constexpr bilingual_text title{"Statistics", "Statystyki"};
inline constexpr bilingual_text ok{"OK", "OK"};

QString qt_text(bilingual_text text, text_language language) {
  return QString::fromUtf8(in_language(text, language));
}

QPlainTextEdit* make_page(QWidget* parent, const std::string& text) {
  auto* page = new sized_text_view(parent);
  // No wrapping keeps each figure on one line; a long line scrolls sideways instead.
  page->setLineWrapMode(QPlainTextEdit::NoWrap);
  page->setReadOnly(true);
  // Read-only text keeps Tab for moving on, and Enter reaches the OK button.
  page->setTabChangesFocus(true);
  page->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  page->setPlainText(QString::fromStdString(text));
  return page;
}

}  // namespace

statistics_dialog::statistics_dialog(QWidget* parent, const statistics_figures& figures,
                                     text_language language)
    : QDialog(parent),
      page_(make_page(this, statistics_text(figures, language))),
      chart_(new forecast_chart(this, figures.forecast, language)) {
  setWindowTitle(qt_text(title, language));
  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(qt_text(ok, language), QDialogButtonBox::AcceptRole);
  ok_->setDefault(true);
  // Only the accepted signal is wired because there is no cancel button; Escape still closes the
  // dialog through QDialog's own reject.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  // Stretch 1 gives the page all spare height, so the chart and the buttons keep their hinted
  // sizes.
  layout->addWidget(page_, 1);
  layout->addWidget(chart_);
  layout->addWidget(buttons);
  // Its natural size: the page as large as its text, within the screen.
  fit_natural_size(*this, parent);
  page_->setFocus(Qt::OtherFocusReason);
}

void run_statistics_dialog(QWidget* parent, const statistics_figures& figures,
                           text_language language) {
  statistics_dialog dialog(parent, figures, language);
  dialog.exec();
}

}  // namespace mnemara
