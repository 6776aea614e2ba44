#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>

#include "settings/settings.h"

namespace mnemara {
namespace {

// Far more than any settings file holds; a larger file is not ours.
constexpr off_t max_settings_file_size = 1 << 20;

enum class file_kind { missing, usable, unusable };

file_kind kind_of(const std::string& path) {
  struct stat status;
  if (stat(path.c_str(), &status) != 0)
    return errno == ENOENT ? file_kind::missing : file_kind::unusable;
  if (!S_ISREG(status.st_mode) || status.st_size > max_settings_file_size)
    return file_kind::unusable;
  return file_kind::usable;
}

std::unique_ptr<QSettings> open_ini(const std::string& path) {
  return std::make_unique<QSettings>(QString::fromStdString(path), QSettings::IniFormat);
}

bool make_private_folder(const std::string& path) {
  const QString folder = QFileInfo(QString::fromStdString(path)).absolutePath();
  if (QFileInfo(folder).isDir()) return true;
  // The parent folders are ordinary ones; only ours is private.
  if (!QDir().mkpath(QFileInfo(folder).absolutePath())) return false;
  return mkdir(folder.toStdString().c_str(), 0700) == 0 || errno == EEXIST;
}

// Creates the file owner-only, or narrows an existing file to owner-only.
bool make_private_file(const std::string& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return false;
  const bool narrowed = fchmod(fd, S_IRUSR | S_IWUSR) == 0;
  close(fd);
  return narrowed;
}

}  // namespace

std::string settings_file_path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
         "/Mnemara/Mnemara.conf";
}

std::unique_ptr<QSettings> open_settings_for_reading(const std::string& path) {
  if (kind_of(path) == file_kind::unusable) return nullptr;
  return open_ini(path);
}

std::unique_ptr<QSettings> open_settings_for_writing(const std::string& path) {
  if (kind_of(path) == file_kind::unusable) return nullptr;
  if (!make_private_folder(path) || !make_private_file(path)) return nullptr;
  return open_ini(path);
}

bool finish_writing(QSettings& settings) {
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace mnemara
