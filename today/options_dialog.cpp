/*
 * Fills the options dialog with a label and an OK button and answers the home screen's dialog
 * messages. A click on OK is routed back through options_dialog_proc as WM_COMMAND with IDOK, so
 * the dialog is ended in one place only.
 */
#include "today/options_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

#include "today/home_screen_protocol.h"

namespace mnemara::today {
namespace {

// The handheld's full-screen dialog becomes one as large as its parent.
void fill(QDialog* dialog) {
  auto* label = new QLabel("No options at this time...", dialog);
  label->setFont(QFont("Tahoma", 8));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog,
                   [dialog] { options_dialog_proc(dialog, WM_COMMAND, IDOK, 0); });
  auto* layout = new QVBoxLayout(dialog);
  layout->addWidget(label, 0, Qt::AlignTop | Qt::AlignLeft);
  layout->addStretch();
  layout->addWidget(buttons);
  // Without a parent the dialog keeps the layout's own size.
  if (dialog->parentWidget()) dialog->resize(dialog->parentWidget()->size());
}

}  // namespace

std::intptr_t options_dialog_proc(QDialog* dialog, unsigned message, std::uintptr_t wparam,
                                  std::intptr_t) {
  // A null dialog answers 0, as an unhandled message does.
  if (dialog == nullptr) return 0;
  if (message == WM_INITDIALOG) {
    fill(dialog);
    return 1;
  }
  if (message == WM_COMMAND) {
    // Any other command is still answered 1, and the dialog stays open.
    if (wparam == IDOK) dialog->done(1);
    return 1;
  }
  return 0;
}

}  // namespace mnemara::today
