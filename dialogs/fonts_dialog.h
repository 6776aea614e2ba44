// The fonts dialog: face, smoothing and size of the question and answer
// panes. Every change goes into the settings record at once and the caller
// redraws the panes from it, so the user sees the result while choosing;
// Cancel puts the record back as it was and redraws once more.
#pragma once

#include <QDialog>
#include <QFont>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/bilingual_text.h"
#include "settings/settings.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;

namespace mnemara {

constexpr int min_font_slider = 6;
constexpr int max_font_slider = 32;
constexpr std::size_t max_font_faces = 24;

// A family the desktop offers; `readable` when it scales smoothly and
// writes Latin text, as a reading face must.
struct font_family {
  std::string name;
  bool readable = false;
};

// At most `limit` names in alphabetical order, readable families first in
// the choice, and always `current` (it may not be installed any more).
std::vector<std::string> choose_font_faces(const std::vector<font_family>& available,
                                           const std::string& current,
                                           std::size_t limit = max_font_faces);

// Where the slider opens for a pane font so many pixels high (a negative
// height counts by its size).
int font_slider_position(std::int32_t pixels);

// The smoothing box: 0 off, 1 on; 2 (never chosen) shows what the pane has.
bool smoothing_box_checked(std::uint32_t cleartype, bool font_antialiased);

// Whether the desktop draws the font smoothed; its default is to.
bool font_is_antialiased(const QFont& font);

// The fonts the panes show now.
struct pane_fonts {
  QFont question;
  QFont answer;
};

// Calls `apply` after each change it made to s, and once on closing (after
// Cancel has restored s).
void run_fonts_dialog(QWidget* parent, settings& s, text_language language,
                      const pane_fonts& current, std::function<void()> apply);

class fonts_dialog : public QDialog {
 public:
  struct group {
    QGroupBox* box;
    QComboBox* face;
    QCheckBox* smooth;
    QSlider* size;
    QLabel* size_value;
  };

  fonts_dialog(QWidget* parent, const settings& s, text_language language,
               const pane_fonts& current);

  const group& question() const { return question_; }
  const group& answer() const { return answer_; }
  QPushButton* ok_button() const { return ok_; }
  QPushButton* cancel_button() const { return cancel_; }

  // Calls `changed` whenever a control of either group changes.
  void on_change(std::function<void()> changed);

  // Puts both groups into s: smoothing 0 or 1, the face and the size.
  void store_in(settings& s) const;

 private:
  group make_group(bilingual_text title, std::uint32_t cleartype, const QFont& font);
  void watch(const group& g);

  text_language language_;
  std::vector<font_family> families_;
  group question_;
  group answer_;
  QPushButton* ok_;
  QPushButton* cancel_;
  std::function<void()> changed_;
};

}  // namespace mnemara
