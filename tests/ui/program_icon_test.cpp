#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <algorithm>

#include "dialogs/about_dialog.h"
#include "ui/program_icon.h"

namespace mnemara {
namespace {

// Each drawn size comes out of the built-in resource as it is, not scaled
// from another one (which blurs the 16 px size and the 200 % About picture).
TEST(program_icon, EverySizeIsBuiltIn) {
  const QIcon icon = program_icon();
  ASSERT_FALSE(icon.isNull());
  for (const int side : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(side);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side)));
    const QImage image = icon.pixmap(QSize(side, side)).toImage();
    EXPECT_EQ(image.size(), QSize(side, side));
    // The corner is transparent and the middle is drawn.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(side / 2, side / 2).alpha(), 255);
  }
}

TEST(program_icon, AboutShowsIt) {
  QApplication::setWindowIcon(program_icon());
  about_dialog dialog(nullptr, text_language::english);
  const auto labels = dialog.findChildren<QLabel*>();
  const bool pictured = std::any_of(labels.begin(), labels.end(),
                                    [](const QLabel* label) { return !label->pixmap().isNull(); });
  QApplication::setWindowIcon(QIcon());
  EXPECT_TRUE(pictured);
}

}  // namespace
}  // namespace mnemara
