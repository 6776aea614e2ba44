#include "dialogs/about_dialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace mnemara {
namespace {

inline constexpr bilingual_text title{"About Mnemarapad", "O programie Mnemarapad"};
inline constexpr bilingual_text version{"Mnemarapad ver. PPC_1.3.41", "Mnemarapad wer. PPC_1.3.41"};
inline constexpr bilingual_text project{
    "A spaced-repetition flash-card program; its network learns from your grades.",
    "Program do nauki z fiszek z powtórkami w odstępach; jego sieć uczy się z Twoich ocen."};
inline constexpr bilingual_text ok{"OK", "OK"};

constexpr int about_width_chars = 48;

QString qt_text(bilingual_text text, text_language language) {
  return QString::fromUtf8(in_language(text, language));
}

QLabel* make_label(QWidget* parent, bilingual_text text, text_language language) {
  auto* label = new QLabel(qt_text(text, language), parent);
  label->setWordWrap(true);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return label;
}

// The program's icon when it has one, drawn at the style's size so it
// stays sharp at any scaling.
QLabel* make_icon(QWidget* parent) {
  const QIcon icon = QApplication::windowIcon();
  if (icon.isNull()) return nullptr;
  auto* label = new QLabel(parent);
  const int side = parent->style()->pixelMetric(QStyle::PM_LargeIconSize);
  label->setPixmap(icon.pixmap(QSize(side, side), parent->devicePixelRatioF()));
  label->setAlignment(Qt::AlignTop);
  return label;
}

}  // namespace

about_dialog::about_dialog(QWidget* parent, text_language language)
    : QDialog(parent), version_(make_label(this, version, language)) {
  setWindowTitle(qt_text(title, language));
  QFont bold = version_->font();
  bold.setBold(true);
  version_->setFont(bold);

  auto* texts = new QVBoxLayout;
  texts->addWidget(version_);
  texts->addWidget(make_label(this, project, language));
  texts->addStretch();

  auto* top = new QHBoxLayout;
  if (QLabel* icon = make_icon(this)) top->addWidget(icon);
  top->addLayout(texts, 1);

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(qt_text(ok, language), QDialogButtonBox::AcceptRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top, 1);
  layout->addWidget(buttons);
  // Its natural size, centred on the window (Qt places a dialog over its
  // parent when it is shown): wide enough for the version on one line and
  // the title in the frame, since wrapped labels would take any width.
  setMinimumWidth(fontMetrics().averageCharWidth() * about_width_chars);
  ok_->setFocus(Qt::OtherFocusReason);
}

void run_about_dialog(QWidget* parent, text_language language) {
  about_dialog dialog(parent, language);
  dialog.exec();
}

}  // namespace mnemara
