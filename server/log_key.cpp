/*
 * Finds or makes the server's 32-byte log key. default_log_key_path puts the file beside the
 * database. load_or_create_log_key first tries to open the file for reading; only ENOENT leads on
 * to creation, where the key is filled from getrandom and written with O_EXCL. If another server
 * creates the file first, the key is read from its file.
 */
#include "server/log_key.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "server/database_path.h"
#include "server/store_location.h"

namespace mnemara::server {
namespace {

constexpr std::size_t key_size = 32;

[[noreturn]] void fail(const std::string& what, const std::string& path) {
  throw std::runtime_error(what + " " + path + ": " + std::strerror(errno));
}

// Takes over fd and closes it before checking. A file shorter than 32 bytes sets errno to EINVAL
// so that fail has something to report, while a read error keeps its own errno.
std::string read_key(int fd, const std::string& path) {
  std::string key(key_size, '\0');
  const ssize_t got = ::read(fd, key.data(), key.size());
  ::close(fd);
  if (got != static_cast<ssize_t>(key_size)) {
    errno = got < 0 ? errno : EINVAL;
    fail("cannot read the log key in", path);
  }
  return key;
}

}  // namespace

std::string default_log_key_path(const std::string& db) {
  // A PostgreSQL connection string has no folder of its own, so the key goes beside the default
  // database path instead.
  const std::string beside = names_postgres(db) ? default_database_path() : db;
  return (std::filesystem::path(beside).parent_path() / "log-key").string();
}

std::string load_or_create_log_key(const std::string& path) {
  if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ::fchmod(fd, 0600);  // narrowed as the database is
    return read_key(fd, path);
  }
  if (errno != ENOENT) fail("cannot open", path);
  if (!prepare_database_directory(path)) fail("cannot create the folder of", path);
  // getrandom, as for the challenges: OpenSSL's generator would cost the
  // idle server megabytes.
  std::string key(key_size, '\0');
  // Loops because getrandom may return fewer bytes than asked; EINTR retries, and any other
  // failure or a zero return raises.
  for (std::size_t filled = 0; filled < key_size;) {
    const ssize_t got = ::getrandom(key.data() + filled, key_size - filled, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) throw std::runtime_error(std::string("getrandom: ") + std::strerror(errno));
    filled += static_cast<std::size_t>(got);
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  // Another server made it at the same moment: use theirs.
  if (fd < 0 && errno == EEXIST) return load_or_create_log_key(path);
  if (fd < 0) fail("cannot create", path);
  const bool written =
      ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key_size) && ::fsync(fd) == 0;
  ::close(fd);
  if (!written) fail("cannot write", path);
  return key;
}

}  // namespace mnemara::server
