// The fonts dialog on the offscreen platform: what it opens with for the
// panes' fonts, and that every change reaches the record before the panes
// are redrawn.
#include "dialogs/fonts_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/modal_answer.h"

// The application object comes from the binary's qt_application.cpp.

namespace mnemara {
namespace {

// Builds a pane font from a family, a size in pixels and an antialiasing strategy.
QFont font_of(const char* family, int pixels, QFont::StyleStrategy strategy) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setStyleStrategy(strategy);
  return font;
}

TEST(font_face_choice, AtMost24AlphabeticalReadableFirstAndAlwaysTheCurrentFace) {
  // 27 readable faces plus one that is not readable: more than the 24 the choice keeps.
  std::vector<font_family> available{{"abyssinica", true}};
  for (char c = 'a'; c <= 'z'; ++c) available.push_back({std::string("Sans ") + c, true});
  available.push_back({"Symbols", false});

  // The current face is kept even though it is not available, which leaves room for 23 readable
  // faces. The unreadable Symbols is left out.
  const std::vector<std::string> chosen = choose_font_faces(available, "Old Gone Face");
  EXPECT_EQ(chosen.size(), 24u);
  EXPECT_NE(std::find(chosen.begin(), chosen.end(), "Old Gone Face"), chosen.end());
  EXPECT_EQ(std::find(chosen.begin(), chosen.end(), "Symbols"), chosen.end());
  // Lower-case abyssinica still sorts before the Sans faces.
  EXPECT_EQ(chosen.front(), "abyssinica");  // case does not decide the order
  EXPECT_TRUE(std::is_sorted(chosen.begin(), chosen.end(), [](const auto& a, const auto& b) {
    return QString::compare(QString::fromStdString(a), QString::fromStdString(b),
                            Qt::CaseInsensitive) < 0;
  }));

  // Few readable faces: the rest fill up, and the current one is not doubled.
  const std::vector<font_family> few{{"Serif", true}, {"Fixed", false}, {"Sans", true}};
  // With room for all three, the unreadable Fixed is kept too and Sans appears once. With room for
  // only two, the readable faces win.
  EXPECT_EQ(choose_font_faces(few, "Sans"), (std::vector<std::string>{"Fixed", "Sans", "Serif"}));
  EXPECT_EQ(choose_font_faces(few, "Sans", 2), (std::vector<std::string>{"Sans", "Serif"}));
}

TEST(font_slider_and_smoothing, SizesAreClampedAndUnsetSmoothingShowsThePaneFont) {
  // Positions stay within 6 to 32. A negative size counts by its magnitude, so -20 gives 20.
  const std::pair<std::int32_t, int> sizes[] = {{40, 32}, {32, 32}, {12, 12}, {6, 6},
                                                {3, 6},   {0, 6},   {-20, 20}};
  for (const auto& [pixels, position] : sizes) {
    EXPECT_EQ(font_slider_position(pixels), position) << pixels;
  }

  const struct {
    std::uint32_t cleartype;
    bool antialiased, checked;
  } boxes[] = {{0, true, false}, {1, false, true}, {2, true, true}, {2, false, false}};
  // Cleartype 0 leaves the box unchecked and 1 checks it. 2 follows whether the pane font is
  // antialiased.
  for (const auto& b : boxes) {
    EXPECT_EQ(smoothing_box_checked(b.cleartype, b.antialiased), b.checked)
        << b.cleartype << " " << b.antialiased;
  }
  // NoAntialias reads as not antialiased, PreferAntialias as antialiased.
  EXPECT_FALSE(font_is_antialiased(font_of("DejaVu Sans", 12, QFont::NoAntialias)));
  EXPECT_TRUE(font_is_antialiased(font_of("DejaVu Sans", 12, QFont::PreferAntialias)));
}

class fonts_dialog_test : public ::testing::Test {
 protected:
  fonts_dialog_test() {
    // Cleartype 2 makes both boxes follow the pane fonts set below. The answer size of 40 is above
    // the slider's 32.
    s.qcleartype = 2;
    s.acleartype = 2;
    s.qfontsize = 12;
    s.afontsize = 40;
    panes.question = font_of("DejaVu Serif", 12, QFont::NoAntialias);
    panes.answer = font_of("DejaVu Sans", 40, QFont::PreferAntialias);
  }

  // Runs the dialog as the window does; `act` gets it once it is up. Each
  // call of apply records the answer size the record held then.
  void run(const std::function<void(fonts_dialog&)>& act) {
    // Arranges for act to run on the dialog once run_fonts_dialog has shown it. The apply callback
    // below copies the answer size at each call.
    testing::when_dialog_shown<fonts_dialog>(act);
    run_fonts_dialog(nullptr, s, text_language::english, panes,
                     [this] { applied_sizes.push_back(s.afontsize); });
  }

  // Keys go to whichever widget has the focus, as a user's keys would.
  static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

  settings s;
  pane_fonts panes;
  std::vector<std::int32_t> applied_sizes;
};

TEST_F(fonts_dialog_test, OpensWithThePaneFontsAndOkStoresWhatItShows) {
  run([](fonts_dialog& dialog) {
    // The question font has no antialiasing and the answer font prefers it, so only the answer box
    // opens checked.
    EXPECT_FALSE(dialog.question().smooth->isChecked());
    EXPECT_TRUE(dialog.answer().smooth->isChecked());
    EXPECT_EQ(dialog.question().size->value(), 12);
    // The stored 40 is shown clamped to 32.
    EXPECT_EQ(dialog.answer().size->value(), 32);
    EXPECT_EQ(dialog.answer().size_value->text(), "32 px");
    EXPECT_EQ(dialog.question().face->currentText(), "DejaVu Serif");
    EXPECT_EQ(dialog.answer().face->currentText(), "DejaVu Sans");
    EXPECT_LE(dialog.answer().face->count(), 24);
    press(Qt::Key_Return);
  });

  // OK stores the boxes as 0 and 1 rather than 2, together with the clamped size, and apply runs
  // once.
  EXPECT_EQ(s.qcleartype, 0u);
  EXPECT_EQ(s.acleartype, 1u);
  EXPECT_EQ(s.qfontface, "DejaVu Serif");
  EXPECT_EQ(s.afontface, "DejaVu Sans");
  EXPECT_EQ(s.qfontsize, 12);
  EXPECT_EQ(s.afontsize, 32);
  EXPECT_EQ(applied_sizes, std::vector<std::int32_t>{32});
}

// The panes showed each change at once; Cancel puts the record back as it
// was and has them redrawn from it.
TEST_F(fonts_dialog_test, CancelRestoresTheFontsItStartedWith) {
  const settings before = s;
  run([this](fonts_dialog& dialog) {
    dialog.answer().size->setValue(20);
    dialog.question().smooth->setChecked(true);
    EXPECT_EQ(s.afontsize, 20) << "shown while choosing";
    press(Qt::Key_Escape);
  });

  EXPECT_EQ(s.qcleartype, before.qcleartype);
  EXPECT_EQ(s.acleartype, before.acleartype);
  EXPECT_EQ(s.qfontface, before.qfontface);
  EXPECT_EQ(s.afontface, before.afontface);
  EXPECT_EQ(s.qfontsize, before.qfontsize);
  EXPECT_EQ(s.afontsize, 40) << "not even the clamped size is kept";
  // One apply for each of the two changes, then one for Cancel with the restored 40.
  EXPECT_EQ(applied_sizes, (std::vector<std::int32_t>{20, 20, 40}));
}

TEST_F(fonts_dialog_test, EachChangeReachesTheRecordBeforeThePanesAreRedrawn) {
  run([this](fonts_dialog& dialog) {
    // The question group's face list has the focus; Tab goes on to its box.
    ASSERT_EQ(QApplication::focusWidget(), dialog.question().face);
    press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), dialog.question().smooth);
    // Space toggles the box. The record gets qcleartype 1 before apply runs, and the answer size
    // it already holds is the shown 32, not 40.
    press(Qt::Key_Space);
    EXPECT_EQ(s.qcleartype, 1u);
    EXPECT_EQ(applied_sizes.size(), 1u);

    dialog.answer().size->setFocus();
    // Each Left step lowers the slider by one pixel and applies: 31, then 30.
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(dialog.answer().size_value->text(), "30 px");
    press(Qt::Key_Return);
  });

  // 32 from the box, 31 and 30 from the slider, then 30 again from OK.
  EXPECT_EQ(applied_sizes, (std::vector<std::int32_t>{32, 31, 30, 30}));
  EXPECT_EQ(s.qcleartype, 1u);
  EXPECT_EQ(s.afontsize, 30);
}

TEST_F(fonts_dialog_test, LabelsInBothLanguages) {
  const struct {
    text_language language;
    const char* title;
    const char* answer_group;
    std::vector<std::string> labels;
  } cases[] = {
      {text_language::english, "Fonts", "&Answer font", {"Font size:", "Small", "Big"}},
      {text_language::polish, "Fonty", "Font &odpowiedzi", {"Rozmiar fontu", "Mały", "Duży"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    // Built directly, without run, since only its texts are read.
    fonts_dialog dialog(nullptr, s, c.language, panes);
    EXPECT_EQ(dialog.windowTitle().toStdString(), c.title);
    EXPECT_EQ(dialog.answer().box->title().toStdString(), c.answer_group);
    std::vector<std::string> shown;
    // Labels are looked for among all of the answer box's children, so their order does not
    // matter.
    for (const QLabel* label : dialog.answer().box->findChildren<QLabel*>()) {
      shown.push_back(label->text().toStdString());
    }
    for (const std::string& label : c.labels) {
      EXPECT_NE(std::find(shown.begin(), shown.end(), label), shown.end()) << label;
    }
  }
}

}  // namespace
}  // namespace mnemara
