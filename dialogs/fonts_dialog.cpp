/*
 * Builds the fonts dialog from the desktop's font families and the fonts the panes show now, and
 * writes its controls into the settings record. make_group creates a face list, a smoothing box
 * and a size slider for each pane. watch connects each control to the callback that
 * run_fonts_dialog sets with on_change, so each change goes through store_in and the caller's
 * apply at once. run_fonts_dialog copies the settings before opening; unless OK was pressed it
 * restores the six font values from that copy and applies once more. The free functions hold the
 * rules for choosing faces, slider positions and the smoothing box, without widgets.
 */
#include "dialogs/fonts_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <utility>

#include "dialogs/fonts_texts.h"

namespace mnemara {
namespace {

QString qt_text(bilingual_text text, text_language language) {
  return QString::fromUtf8(in_language(text, language));
}

// Compares tolower of each byte. Two names that differ only in case count as equal here, so
// std::sort may leave them in either order.
bool alphabetically_before(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Families a face setting can hold; private ones are the desktop's own.
std::vector<font_family> desktop_families() {
  std::vector<font_family> families;
  for (const QString& name : QFontDatabase::families()) {
    // Private families are left out, and so are names longer than max_font_face_chars.
    if (QFontDatabase::isPrivateFamily(name) || name.size() > max_font_face_chars) continue;
    const bool readable = QFontDatabase::isSmoothlyScalable(name) &&
                          QFontDatabase::writingSystems(name).contains(QFontDatabase::Latin);
    families.push_back({name.toStdString(), readable});
  }
  return families;
}

QComboBox* make_face_list(QWidget* parent, const std::vector<font_family>& families,
                          const std::string& current) {
  auto* list = new QComboBox(parent);
  for (const std::string& name : choose_font_faces(families, current)) {
    list->addItem(QString::fromStdString(name));
  }
  // An empty current name is never added to the list, so findText returns -1; max then opens the
  // list on its first name.
  list->setCurrentIndex(std::max(0, list->findText(QString::fromStdString(current))));
  return list;
}

QSlider* make_size_slider(QWidget* parent, int position) {
  auto* slider = new QSlider(Qt::Horizontal, parent);
  slider->setRange(min_font_slider, max_font_slider);
  slider->setPageStep(4);
  slider->setValue(position);
  // Wide enough that one step is easy to hit with a mouse.
  slider->setMinimumWidth(slider->fontMetrics().averageCharWidth() * 20);
  return slider;
}

// The six values the dialog changes, as they were when it opened.
void restore_fonts(settings& s, const settings& before) {
  s.qcleartype = before.qcleartype;
  s.qfontface = before.qfontface;
  s.qfontsize = before.qfontsize;
  s.acleartype = before.acleartype;
  s.afontface = before.afontface;
  s.afontsize = before.afontsize;
}

}  // namespace

std::vector<std::string> choose_font_faces(const std::vector<font_family>& available,
                                           const std::string& current, std::size_t limit) {
  std::vector<std::string> chosen;
  // The current face goes in first, so it takes one place within the limit and is never pushed
  // out. The find below stops it from being added a second time. A limit of 0 gives an empty list.
  if (!current.empty() && limit > 0) chosen.push_back(current);
  auto take = [&](bool readable) {
    for (const font_family& family : available) {
      if (chosen.size() >= limit) return;
      if (family.readable != readable) continue;
      if (std::find(chosen.begin(), chosen.end(), family.name) != chosen.end()) continue;
      chosen.push_back(family.name);
    }
  };
  // Readable families fill the list first; other families only fill the places that are left.
  // Example: limit 3, current "X", readable "A" and "B", other "C": chosen is X, A, B, sorted to
  // A, B, X.
  take(true);
  take(false);
  std::sort(chosen.begin(), chosen.end(), alphabetically_before);
  return chosen;
}

int font_slider_position(std::int32_t pixels) {
  // Example: -40 becomes 40 and is clamped to 32; 0 is clamped up to 6.
  const long height = std::labs(static_cast<long>(pixels));
  return static_cast<int>(std::clamp<long>(height, min_font_slider, max_font_slider));
}

bool smoothing_box_checked(std::uint32_t cleartype, bool font_antialiased) {
  // Only the value 2 follows the pane's font. Every value other than 1 and 2 leaves the box
  // unchecked.
  if (cleartype == 2) return font_antialiased;
  return cleartype == 1;
}

bool font_is_antialiased(const QFont& font) {
  // The font counts as smoothed unless the NoAntialias bit is set in its style strategy.
  return (font.styleStrategy() & QFont::NoAntialias) == 0;
}

fonts_dialog::fonts_dialog(QWidget* parent, const settings& s, text_language language,
                           const pane_fonts& current)
    : QDialog(parent),
      language_(language),
      families_(desktop_families()),
      question_(make_group(fonts_text::question_font, s.qcleartype, current.question)),
      answer_(make_group(fonts_text::answer_font, s.acleartype, current.answer)) {
  // question_ and answer_ are built in the initialiser list by make_group, which reads language_
  // and families_. This works because those two members are declared, and so initialised, before
  // the groups.
  setWindowTitle(qt_text(fonts_text::title, language));

  auto* buttons = new QDialogButtonBox(this);
  ok_ = buttons->addButton(qt_text(fonts_text::ok, language), QDialogButtonBox::AcceptRole);
  cancel_ = buttons->addButton(qt_text(fonts_text::cancel, language), QDialogButtonBox::RejectRole);
  ok_->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(question_.box);
  layout->addWidget(answer_.box);
  layout->addWidget(buttons);
  // SetFixedSize keeps the dialog at the size its layout asks for.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  watch(question_);
  watch(answer_);
  question_.face->setFocus(Qt::OtherFocusReason);
}

fonts_dialog::group fonts_dialog::make_group(bilingual_text title, std::uint32_t cleartype,
                                             const QFont& font) {
  // QFontInfo gives the family and pixel size the font actually resolved to. The face list and the
  // slider therefore open on what the pane really shows.
  const QFontInfo shown(font);
  group g{};
  g.box = new QGroupBox(qt_text(title, language_), this);
  g.face = make_face_list(g.box, families_, shown.family().toStdString());
  g.smooth = new QCheckBox(qt_text(fonts_text::smooth, language_), g.box);
  g.smooth->setChecked(smoothing_box_checked(cleartype, font_is_antialiased(font)));
  g.size = make_size_slider(g.box, font_slider_position(shown.pixelSize()));
  g.size_value = new QLabel(g.box);
  // The label is sized once, using the widest value, max_font_slider. Its width then stays the
  // same while the slider moves, so the row does not jump.
  g.size_value->setText(qt_text(fonts_text::pixels, language_).arg(max_font_slider));
  g.size_value->setMinimumWidth(g.size_value->sizeHint().width());
  g.size_value->setText(qt_text(fonts_text::pixels, language_).arg(g.size->value()));
  g.size_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  auto* size_row = new QHBoxLayout;
  size_row->addWidget(new QLabel(qt_text(fonts_text::small, language_), g.box));
  size_row->addWidget(g.size, 1);
  size_row->addWidget(new QLabel(qt_text(fonts_text::big, language_), g.box));
  size_row->addWidget(g.size_value);

  auto* form = new QFormLayout(g.box);
  form->addRow(qt_text(fonts_text::face, language_), g.face);
  form->addRow(g.smooth);
  form->addRow(qt_text(fonts_text::font_size, language_), size_row);
  return g;
}

void fonts_dialog::watch(const group& g) {
  // changed_ is checked on every call because on_change runs after the constructor has already
  // called watch.
  auto changed = [this] {
    if (changed_) changed_();
  };
  connect(g.face, &QComboBox::currentIndexChanged, this, changed);
  connect(g.smooth, &QCheckBox::toggled, this, changed);
  connect(g.size, &QSlider::valueChanged, this, [this, label = g.size_value, changed](int value) {
    // The label is updated before the callback runs, so the number matches the slider when the
    // panes are redrawn.
    label->setText(qt_text(fonts_text::pixels, language_).arg(value));
    changed();
  });
}

void fonts_dialog::on_change(std::function<void()> changed) { changed_ = std::move(changed); }

void fonts_dialog::store_in(settings& s) const {
  auto store = [](const group& g, std::uint32_t& cleartype, std::string& face, std::int32_t& size) {
    // Only 0 or 1 is ever written, so a stored 2 turns into a fixed choice the first time the
    // dialog stores.
    cleartype = g.smooth->isChecked() ? 1 : 0;
    face = g.face->currentText().toStdString();
    size = g.size->value();
  };
  store(question_, s.qcleartype, s.qfontface, s.qfontsize);
  store(answer_, s.acleartype, s.afontface, s.afontsize);
}

void run_fonts_dialog(QWidget* parent, settings& s, text_language language,
                      const pane_fonts& current, std::function<void()> apply) {
  // The whole record is copied, but only the six font values are restored from it on Cancel.
  const settings before = s;
  fonts_dialog dialog(parent, s, language, current);
  // Captures s and dialog by reference. Both outlive every call, because the callback runs only
  // inside exec below or in the OK branch.
  auto store_and_apply = [&] {
    dialog.store_in(s);
    if (apply) apply();
  };
  dialog.on_change(store_and_apply);
  if (dialog.exec() == QDialog::Accepted) {
    // OK stores even what was never touched, such as a size the slider clamped.
    store_and_apply();
    return;
  }
  // Cancel, Escape and closing the window all make exec return something other than Accepted, and
  // they end here.
  restore_fonts(s, before);
  if (apply) apply();
}

}  // namespace mnemara
