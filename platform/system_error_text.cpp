/*
 * Maps errno values to fixed English and Polish phrases by a linear search of a table.
 * system_error_text picks one language and, for a value not in the table, writes the generic
 * prefix followed by the number.
 */
#include "platform/system_error_text.h"

#include <cerrno>

namespace mnemara {
namespace {

struct error_words {
  int error;
  bilingual_text words;
};

// Some values share one phrase, as EMFILE and ENFILE do; the first matching entry is returned.
constexpr error_words known_errors[] = {
    {ENOENT, {"no such file or folder", "nie ma takiego pliku ani katalogu"}},
    {EACCES, {"permission denied", "brak uprawnień"}},
    {EPERM, {"permission denied", "brak uprawnień"}},
    {EROFS, {"the disk is read-only", "dysk jest tylko do odczytu"}},
    {ENOSPC, {"the disk is full", "dysk jest pełny"}},
    {EDQUOT, {"the disk quota is used up", "przydział miejsca na dysku jest wyczerpany"}},
    {EIO, {"the disk could not be read or written", "błąd odczytu lub zapisu dysku"}},
    {ENOTDIR, {"a part of the path is not a folder", "część ścieżki nie jest katalogiem"}},
    {EISDIR, {"it is a folder", "to jest katalog"}},
    {EEXIST, {"it exists already", "już istnieje"}},
    {ENAMETOOLONG, {"the path is too long", "ścieżka jest za długa"}},
    {ELOOP, {"too many symbolic links", "za dużo dowiązań symbolicznych"}},
    {EMFILE, {"too many open files", "za dużo otwartych plików"}},
    {ENFILE, {"too many open files", "za dużo otwartych plików"}},
    {ENOMEM, {"not enough memory", "za mało pamięci"}},
    {EBUSY, {"it is in use", "jest w użyciu"}},
    {ETXTBSY, {"it is in use", "jest w użyciu"}},
    {EFBIG, {"the file is too large", "plik jest za duży"}},
};

// Followed by the number.
constexpr bilingual_text unknown_error{"system error ", "błąd systemu "};

}  // namespace

bilingual_text system_error_words(int error) {
  for (const error_words& known : known_errors) {
    if (known.error == error) return known.words;
  }
  // An empty bilingual_text converts to false, which system_error_text takes as unknown.
  return {};
}

std::string system_error_text(int error, text_language language) {
  if (const bilingual_text words = system_error_words(error)) return in_language(words, language);
  // For example, error 12345 in English reads "system error 12345".
  return in_language(unknown_error, language) + std::to_string(error);
}

}  // namespace mnemara
