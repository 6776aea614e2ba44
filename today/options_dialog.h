// The item's options dialog, driven by the home screen as a dialog procedure.
#pragma once

#include <cstdint>

class QDialog;

namespace mnemara::today {

// WM_INITDIALOG fills the empty dialog and answers 1; WM_COMMAND answers 1
// and, for IDOK, ends the dialog with result 1; other messages answer 0.
std::intptr_t options_dialog_proc(QDialog* dialog, unsigned message, std::uintptr_t wparam,
                                  std::intptr_t lparam);

}  // namespace mnemara::today
