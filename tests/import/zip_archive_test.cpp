// A zip entry is read only up to the limit its reader sets.
#include "import/zip_archive.h"

#include <gtest/gtest.h>

#include "tests/import/package_builder.h"
#include "tests/support/temp_dir.h"

namespace mnemara {
namespace {

TEST(zip_archive, AnEntryLargerThanItsLimitIsRefused) {
  testing::temp_dir dir;
  const std::string big(3 << 20, '\0');  // packs to a few kilobytes
  testing::write_zip(dir.file("bomb.zip"), {{"big", big}});
  zip_archive zip(dir.file("bomb.zip"));
  ASSERT_FALSE(zip.failed()) << zip.failure();
  EXPECT_EQ(zip.read("big", 1 << 20), std::nullopt);
  EXPECT_EQ(zip.failure(), "big is larger than 1 MiB");
  EXPECT_FALSE(zip.extract("big", dir.file("out"), 1 << 20));
  EXPECT_EQ(zip.read("big", 4 << 20), big);
  EXPECT_EQ(zip.read("absent", 1 << 20), std::nullopt);
}

}  // namespace
}  // namespace mnemara
