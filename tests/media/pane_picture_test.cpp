// A review pane's pictures at 200 % (this binary's scale): read on another
// thread at the pane's width in device pixels, so they stay crisp; and why
// a picture is not shown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QTest>
#include <QTextCursor>
#include <QToolTip>
#include <cmath>
#include <string>
#include <string_view>

#include "tests/support/temp_dir.h"
#include "ui/media_strip.h"
#include "ui/picture_cache.h"
#include "ui/review_pane.h"

namespace mnemara {
namespace {

// One-pixel columns: any pass through a lower resolution greys them.
void write_stripes(const std::string& file, QSize size) {
  QImage stripes(size, QImage::Format_RGB32);
  for (int x = 0; x < size.width(); ++x) {
    for (int y = 0; y < size.height(); ++y) stripes.setPixel(x, y, x % 2 ? 0xffffff : 0);
  }
  ASSERT_TRUE(stripes.save(QString::fromStdString(file)));
}

class pane_picture_test : public ::testing::Test {
 protected:
  testing::temp_dir dir;
};

TEST_F(pane_picture_test, APictureWiderThanThePaneIsReadAtItsDevicePixels) {
  picture_cache cache;
  review_pane pane(text_language::english);
  pane.set_picture_cache(&cache);
  pane.resize(200, 300);
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  ASSERT_EQ(pane.devicePixelRatioF(), 2);
  const int room = pane.picture_width(pane.width());
  // Twice the room in logical pixels: exactly the room in device pixels.
  write_stripes(dir.file("stripes.png"), {2 * room, 40});
  pane.setPlainText("text");
  pane.set_media({dir.file("stripes.png")}, {}, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane.pictures_settled(); }, 60000));
  EXPECT_EQ(pane.media_height(pane.width()), 20 + 4);  // 40 device pixels high, and the gap
  pane.set_media_room(pane.media_height(pane.width()));

  const QImage shot = pane.strip()->grab().toImage();
  ASSERT_EQ(shot.devicePixelRatio(), 2);
  const int margin = 2 * static_cast<int>(std::ceil(pane.document()->documentMargin()));
  for (int x = 0; x < 2 * room; ++x) {
    ASSERT_EQ(shot.pixel(margin + x, 10) & 0xffffff, x % 2 ? 0xffffffu : 0u) << x;
  }
  EXPECT_EQ(pane.toPlainText(), "text");
}

TEST_F(pane_picture_test, APictureNarrowerThanThePaneKeepsItsOwnSize) {
  write_stripes(dir.file("small.png"), {100, 50});
  for (const auto& [width, density, device_width, logical_width] : {std::tuple{40, 2.0, 80, 40},
                                                                    {400, 2.0, 100, 100},
                                                                    {400, 1.0, 100, 100},
                                                                    {40, 1.0, 40, 40}}) {
    const decoded_picture d =
        decode_picture({QString::fromStdString(dir.file("small.png")), width, density});
    ASSERT_EQ(d.problem, picture_problem::none);
    EXPECT_EQ(d.image.width(), device_width) << width << " at " << density;
    EXPECT_EQ(d.image.deviceIndependentSize().width(), logical_width) << width << " at " << density;
  }
}

TEST_F(pane_picture_test, APictureThatCannotBeShownSaysWhy) {
  dir.write("broken.png", "not an image");
  // A header alone: 100 million pixels are refused before any is read.
  dir.write("huge.ppm", "P6\n10000 10000\n255\n");
  const struct {
    std::string file;
    picture_problem problem;
  } cases[] = {
      {dir.file("missing.png"), picture_problem::not_found},
      {"pics/relative.png", picture_problem::not_found},
      {dir.file("broken.png"), picture_problem::unreadable},
      {dir.file("huge.ppm"), picture_problem::too_large},
  };
  picture_cache cache;
  for (const auto& c : cases) {
    EXPECT_EQ(decode_picture({QString::fromStdString(c.file), 100, 1}).problem, c.problem)
        << c.file;
  }

  review_pane pane(text_language::polish);
  pane.set_picture_cache(&cache);
  pane.setPlainText("Pytanie");
  pane.set_media({dir.file("missing.png"), dir.file("broken.png")}, {}, true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane.pictures_settled(); }, 60000));
  EXPECT_EQ(pane.toPlainText(), "Pytanie <img>");
  EXPECT_EQ(pane.picture_problems().toStdString(),
            "Nie znaleziono obrazka: " + dir.file("missing.png") +
                "\nNie można odczytać obrazka: " + dir.file("broken.png"));
  // The marker's tooltip says it; the text before it says nothing.
  pane.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
  const auto tooltip_at = [&](int position) {
    QTextCursor cursor(pane.document());
    cursor.setPosition(position);
    const QPoint at = pane.cursorRect(cursor).center() + QPoint(2, 0);
    QHelpEvent help(QEvent::ToolTip, at, pane.viewport()->mapToGlobal(at));
    QApplication::sendEvent(pane.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  EXPECT_EQ(tooltip_at(static_cast<int>(std::string_view("Pytanie <i").size())),
            pane.picture_problems());
  tooltip_at(2);
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 60000));
  // Not to a text being edited: the marker would become part of the item.
  pane.clear_media();
  pane.setPlainText("Pytanie");
  pane.set_media({dir.file("missing.png")}, {}, false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return pane.pictures_settled(); }, 60000));
  EXPECT_EQ(pane.toPlainText(), "Pytanie");
}

}  // namespace
}  // namespace mnemara
