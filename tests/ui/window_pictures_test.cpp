// Pictures and sounds of an item in the real window (offscreen, 100 %): the
// question's text comes first, its picture follows, read on another thread;
// a picture that cannot be shown leaves the marker with the reason; the play
// mark and R play the pane's sound again.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <string>

#include "settings/settings.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"
#include "ui/media.h"
#include "ui/media_strip.h"
#include "ui/review_button.h"
#include "ui/review_pane.h"

namespace mnemara {
namespace {

using testing::wait_until;

const QColor left_colour(200, 0, 0);
const QColor right_colour(0, 0, 200);

// Left half one colour, right half the other: where each shows says how
// wide the picture was drawn.
void write_halves(const std::string& file, QSize size) {
  QImage image(size, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.fillRect(0, 0, size.width() / 2, size.height(), left_colour);
  painter.fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(),
                   right_colour);
  painter.end();
  ASSERT_TRUE(image.save(QString::fromStdString(file)));
}

bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 &&
         std::abs(a.blue() - b.blue()) < 24;
}

class window_pictures_test : public testing::window_fixture {
 protected:
  window_pictures_test() {
    std::filesystem::create_directories(data_dir + "pics");
    write_halves(data_dir + "pics/wide.png", {2000, 1000});
    write_halves(data_dir + "pics/tall.png", {300, 3000});
    write_one_due_item("Which flag?<img>pics/wide.png</img><snd>pics/say.wav</snd>",
                       "This one<img>pics/gone.png</img>");
    settings s;
    s.pathtodatadir = data_dir;
    s.blockbuttons = 0;
    save_settings(s, settings_file());
  }

  const std::string data_dir = dir.file("data/");
};

TEST_F(window_pictures_test, ThePictureFollowsTheTextAtThePaneWidthAndAMissingOneIsMarked) {
  main_window& w = start();
  review_pane* question = w.pane_of(pane::question);
  review_pane* answer = w.pane_of(pane::answer);
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  // The text is there at once, without the marker; the picture is still
  // being read on another thread.
  EXPECT_EQ(question->toPlainText().toStdString(), "Which flag?");
  EXPECT_FALSE(question->pictures_settled()) << question->picture_problems().toStdString();
  const int room = question->picture_width(question->width());
  media_strip* strip = question->strip();
  // Then the window lays the pane out again with the picture.
  ASSERT_TRUE(
      wait_until([&] { return question->pictures_settled() && strip->height() > room / 2; }));
  EXPECT_EQ(question->toPlainText().toStdString(), "Which flag?");

  // Scaled to the pane's width: both halves, and the pane's own colour past
  // the right edge.
  const QImage shot = strip->grab().toImage();
  const int margin = static_cast<int>(std::ceil(question->document()->documentMargin()));
  const int y = shot.height() - room / 4;  // inside the picture, below the play mark
  EXPECT_TRUE(near(shot.pixelColor(margin + 3, y), left_colour));
  EXPECT_TRUE(near(shot.pixelColor(margin + room - 4, y), right_colour));
  EXPECT_TRUE(
      near(shot.pixelColor(margin + room + 1, y), question->palette().color(QPalette::Base)));

  press(Qt::Key_Space);
  ASSERT_TRUE(wait_until([&] { return answer->pictures_settled(); }));
  EXPECT_EQ(answer->toPlainText().toStdString(), "This one <img>");
  EXPECT_EQ(answer->picture_problems().toStdString(),
            "Picture not found: " + data_dir + "pics/gone.png");
  EXPECT_FALSE(answer->strip()->isVisible());
}

TEST_F(window_pictures_test, ThePlayMarkAndRPlayTheSoundAgain) {
  main_window& w = start();
  auto* player = w.findChild<sound_player*>();
  ASSERT_NE(player, nullptr);
  QSignalSpy started(player, &sound_player::started);
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  const QString sound = QString::fromStdString(data_dir + "pics/say.wav");
  ASSERT_EQ(started.count(), 1);
  QToolButton* mark = w.pane_of(pane::question)->strip()->sound_mark();
  ASSERT_TRUE(wait_until([&] { return mark->isVisible(); }));
  QTest::mouseClick(mark, Qt::LeftButton);
  press(Qt::Key_R);
  // The answer has no sound: R plays the question's.
  press(Qt::Key_Space);
  press(Qt::Key_R);
  ASSERT_EQ(started.count(), 4);
  for (const QList<QVariant>& call : started) EXPECT_EQ(call.at(0).toString(), sound);
  // R was no grade and no other key: the answer waits for its grade.
  EXPECT_TRUE(w.button(grade_button(4))->isVisible());
}

TEST_F(window_pictures_test, ATallPictureLeavesTheGradeRowOnScreen) {
  write_one_due_item("Tall<img>pics/tall.png</img>", "Also tall<img>pics/tall.png</img>");
  main_window& w = start();
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  press(Qt::Key_Space);
  review_pane* answer = w.pane_of(pane::answer);
  ASSERT_TRUE(wait_until([&] { return answer->strip()->isVisible(); }));
  QTest::qWait(50);
  const QRect client = w.centralWidget()->rect();
  for (int g = 0; g <= 5; ++g) {
    const QRect button = w.button(grade_button(g))->geometry();
    EXPECT_LE(button.bottom(), client.bottom() + 1) << g;
  }
  // Each pane keeps a line of its text above its picture.
  for (review_pane* p : {w.pane_of(pane::question), answer}) {
    EXPECT_GE(p->viewport()->height(), p->fontMetrics().height()) << p->objectName().toStdString();
    EXPECT_LE(p->strip()->geometry().bottom(), p->height());
  }
}

}  // namespace
}  // namespace mnemara
