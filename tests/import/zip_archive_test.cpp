// A zip entry is read only up to the limit its reader sets.
#include "import/zip_archive.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "tests/import/package_builder.h"
#include "tests/support/temp_dir.h"

namespace mnemara {
namespace {

// Three MiB of zero bytes are refused under a 1 MiB limit by both read and extract. The same entry
// is then read whole under a 4 MiB limit, so the limit belongs to each call and a refusal does not
// spoil the archive.
TEST(zip_archive, AnEntryLargerThanItsLimitIsRefused) {
  testing::temp_dir dir;
  // 3 << 20 is 3 MiB, three times the 1 MiB limit below.
  const std::string big(3 << 20, '\0');  // packs to a few kilobytes
  testing::write_zip(dir.file("bomb.zip"), {{"big", big}});
  zip_archive zip(dir.file("bomb.zip"));
  ASSERT_FALSE(zip.failed());
  EXPECT_EQ(zip.read("big", 1 << 20), std::nullopt);
  // The third field is 1 for a 1 MiB limit, matching how the text test below prints 10 as "10
  // MiB".
  EXPECT_EQ(zip.failure(), (zip_failure{zip_fault::too_large, "big", 1, 0}));
  EXPECT_FALSE(zip.extract("big", dir.file("out"), 1 << 20));
  EXPECT_EQ(zip.read("big", 4 << 20), big);
  EXPECT_EQ(zip.read("absent", 1 << 20), std::nullopt);
  // failure() reports the latest fault, so the too_large record above is replaced.
  EXPECT_EQ(zip.failure(), (zip_failure{zip_fault::missing_entry, "absent", 0, 0}));
}

// libzip's own messages are English only: each failure reads as ours.
TEST(zip_archive, FailuresAreOurOwnWordsInBothLanguages) {
  testing::temp_dir dir;
  // Begins like a zip entry but holds nothing else; it is refused as not_a_zip, the same as plain
  // text.
  dir.write("garbage.zip", "PK\x03\x04 this is no zip at all");
  dir.write("text.zip", "just text");
  const struct {
    const char* file;
    zip_failure failure;
    const char* english;
    const char* polish;
  } cases[] = {
      {"absent.zip",
       {zip_fault::cannot_open, "", 0, ENOENT},
       "the file cannot be opened: no such file or folder",
       "nie można otworzyć pliku: nie ma takiego pliku ani katalogu"},
      {"text.zip",
       {zip_fault::not_a_zip, "", 0, 0},
       "it is not a zip archive",
       "to nie jest archiwum zip"},
      {"garbage.zip",
       {zip_fault::not_a_zip, "", 0, 0},
       "it is not a zip archive",
       "to nie jest archiwum zip"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const zip_archive zip(dir.file(c.file));
    EXPECT_EQ(zip.failure().fault, c.failure.fault);
    EXPECT_EQ(zip_failure_text(zip.failure(), text_language::english), c.english);
    EXPECT_EQ(zip_failure_text(zip.failure(), text_language::polish), c.polish);
  }
  // Built by hand: the text names the entry and prints the third field as a size in MiB.
  const zip_failure large{zip_fault::too_large, "media", 10, 0};
  EXPECT_EQ(zip_failure_text(large, text_language::english), "media is larger than 10 MiB");
  EXPECT_EQ(zip_failure_text(large, text_language::polish), "plik media ma więcej niż 10 MiB");
}

}  // namespace
}  // namespace mnemara
