#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QImage>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/qt_environment.h"
#include "tests/support/temp_dir.h"
#include "ui/image_viewer/image_view.h"
#include "ui/media.h"

// Qt's PulseAudio back end keeps its connection for the life of the process
// and never frees it; LeakSanitizer builds are told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\n"; }

namespace mnemara {
namespace {

// Offscreen at 200 %, where a viewer that ignores the pixel density blurs.
const auto* const qt =
    ::testing::AddGlobalTestEnvironment(new testing::qt_environment<QApplication>(
        {{"QT_QPA_PLATFORM", "offscreen"}, {"QT_SCALE_FACTOR", "2"}}));

class path_scope {
 public:
  explicit path_scope(const std::string& path) : saved_(std::getenv("PATH")) {
    setenv("PATH", path.c_str(), 1);
  }
  ~path_scope() { setenv("PATH", saved_.c_str(), 1); }

 private:
  std::string saved_;
};

TEST(OpenImageFile, PassesThePathAsOneArgumentWithoutAShell) {
  testing::temp_dir dir;
  std::filesystem::create_directories(dir.file("bin"));
  // Writes each argument on a line of its own.
  dir.write("bin/mnemara-image", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                                     dir.file("args") + ".part' && /bin/mv '" +
                                     dir.file("args.part") + "' '" + dir.file("args") + "'\n");
  chmod(dir.file("bin/mnemara-image").c_str(), 0755);

  const std::string image = dir.file("my pictures/a;b 'c' $(x) \"d\".png");
  {
    path_scope path(dir.file("bin"));
    EXPECT_TRUE(open_image_file(image));
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return dir.exists("args"); }, 60000));
  EXPECT_EQ(dir.read("args"), image + "\n");

  path_scope no_viewer(dir.file("nothing"));
  EXPECT_FALSE(open_image_file(image));
  EXPECT_FALSE(open_image_file(""));
}

// Each file fails on its own after the one before failed, and nothing is
// shown for it.
TEST(SoundPlayer, FilesThatCannotBePlayedFailSilentlyOneAfterTheOther) {
  sound_player player;
  EXPECT_FALSE(player.failed());
  for (const char* file : {"/nonexistent/a.wav", "/nonexistent/b.mp3", "/etc/hostname"}) {
    player.play(file);
    EXPECT_TRUE(QTest::qWaitFor([&] { return player.failed(); }, 60000)) << file;
  }
  player.play("");
  EXPECT_FALSE(player.failed());
  EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

class image_view_test : public ::testing::Test {
 protected:
  testing::temp_dir dir;
};

TEST_F(image_view_test, ShowsTheImageSharpAtTwiceThePixelDensity) {
  // One-pixel columns: any scaling through a lower resolution greys them.
  QImage stripes(200, 100, QImage::Format_RGB32);
  for (int x = 0; x < stripes.width(); ++x) {
    for (int y = 0; y < stripes.height(); ++y) stripes.setPixel(x, y, x % 2 ? 0xffffff : 0);
  }
  ASSERT_TRUE(stripes.save(QString::fromStdString(dir.file("stripes.png"))));

  image_view view(QString::fromStdString(dir.file("stripes.png")));
  EXPECT_TRUE(view.has_image());
  EXPECT_EQ(view.windowTitle(), "stripes.png");
  view.resize(100, 100);  // 200 x 200 device pixels: the image fits unscaled
  const QImage shown = view.grab().toImage();
  ASSERT_EQ(shown.size(), QSize(200, 200));
  // Centred vertically, every column as it is.
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(shown.pixel(x, 100) & 0xffffff, x % 2 ? 0xffffffu : 0u) << x;
  }

  // Half as wide: the aspect ratio is kept, the image is centred.
  view.resize(50, 100);
  const QImage half = view.grab().toImage();
  const QRgb background = view.palette().color(QPalette::Window).rgb();
  EXPECT_EQ(half.pixel(50, 10), background);   // above the image
  EXPECT_NE(half.pixel(50, 100), background);  // inside it
}

// The reader's own messages are English only: the reason is ours, in the
// language asked.
TEST_F(image_view_test, SaysWhyAPictureCannotBeShownInBothLanguages) {
  dir.write("text.png", "not an image");
  const struct {
    const char* file;
    text_language language;
    const char* says;
  } cases[] = {
      {"missing.png", text_language::english, "Cannot show %1: the file does not exist"},
      {"missing.png", text_language::polish, "Nie można pokazać %1: plik nie istnieje"},
      {"text.png", text_language::english,
       "Cannot show %1: it is not a kind of picture this program reads"},
      {"text.png", text_language::polish,
       "Nie można pokazać %1: to nie jest rodzaj obrazka, który ten program czyta"},
  };
  for (const auto& c : cases) {
    const QString file = QString::fromStdString(dir.file(c.file));
    const image_view view(file, c.language);
    EXPECT_EQ(view.message(), QString::fromUtf8(c.says).arg(file)) << c.file;
  }
}

TEST_F(image_view_test, SaysWhenTheFileCannotBeReadAndClosesOnEscape) {
  dir.write("broken.png", "not an image");
  for (const std::string& file : {dir.file("broken.png"), dir.file("missing.png")}) {
    image_view view(QString::fromStdString(file));
    EXPECT_FALSE(view.has_image());
    EXPECT_TRUE(view.message().contains(QString::fromStdString(file)))
        << view.message().toStdString();
    EXPECT_FALSE(view.message().contains('\n'));
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view, 60000));
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_FALSE(view.isVisible());
  }
}

}  // namespace
}  // namespace mnemara
