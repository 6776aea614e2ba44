#include "session/short_path.h"

#include <gtest/gtest.h>

namespace mnemara {
namespace {

TEST(shortened_path, HomeBecomesTildeAndALongPathKeepsItsEnd) {
  const struct {
    const char* path;
    const char* home;
    std::size_t limit;
    const char* shown;
  } cases[] = {
      {"/home/ala/Documents/mnemaradb/", "/home/ala", 48, "~/Documents/mnemaradb/"},
      {"/home/ala/", "/home/ala/", 48, "~/"},
      // Only whole folder names: /home/alan is not under /home/ala.
      {"/home/alan/db/", "/home/ala", 48, "/home/alan/db/"},
      {"/srv/db/", "", 48, "/srv/db/"},
      {"/srv/db/", "/", 48, "/srv/db/"},
      {"/mnt/usb/learning/languages/polish/mnemaradb/", "/home/ala", 24, "…/polish/mnemaradb/"},
      // No folder boundary in the kept end: the name is cut, not a letter.
      {"/mnt/zażółćgęśląjaźń/", "", 12, "…ąjaźń/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(shortened_path(c.path, c.home, c.limit), c.shown);
  }
}

}  // namespace
}  // namespace mnemara
