#include "platform/system_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace mnemara {
namespace {

// A folder that cannot be written must say so in plain words in either
// language; no error falls through as an empty text.
TEST(system_error_text, NamesTheCommonFailuresInBothLanguages) {
  const struct {
    int error;
    const char* english;
    const char* polish;
  } cases[] = {
      {EROFS, "the disk is read-only", "dysk jest tylko do odczytu"},
      {EACCES, "permission denied", "brak uprawnień"},
      {EPERM, "permission denied", "brak uprawnień"},
      {ENOENT, "no such file or folder", "nie ma takiego pliku ani katalogu"},
      {ENOSPC, "the disk is full", "dysk jest pełny"},
      {4242, "system error 4242", "błąd systemu 4242"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(system_error_text(c.error, text_language::english), c.english) << c.error;
    EXPECT_EQ(system_error_text(c.error, text_language::polish), c.polish) << c.error;
  }
  EXPECT_FALSE(system_error_words(0));
}

}  // namespace
}  // namespace mnemara
