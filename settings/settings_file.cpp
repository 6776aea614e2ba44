#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cerrno>
#include <cstdio>

#include "platform/files.h"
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

// A settings file reached through a symbolic link is replaced where it lies,
// keeping the link.
std::string real_target(const std::string& path) {
  const QString real = QFileInfo(QString::fromStdString(path)).canonicalFilePath();
  return real.isEmpty() ? path : real.toStdString();
}

// The values of the file, other programs' groups included, go into the
// draft: the save replaces the whole file.
void copy_values(const std::string& path, QSettings& draft) {
  const auto old = open_ini(path);
  for (const QString& key : old->allKeys()) draft.setValue(key, old->value(key));
}

// Forces the draft QSettings wrote to storage before it replaces the file.
bool commit_draft(const std::string& draft) {
  std::FILE* file = std::fopen(draft.c_str(), "abe");
  if (!file) return false;
  const bool committed = platform::flush_to_storage(file);
  return platform::close_stream(file) && committed;
}

}  // namespace

settings_draft::settings_draft(const std::string& draft, std::string target)
    : QSettings(QString::fromStdString(draft), QSettings::IniFormat),
      draft_(draft),
      target_(std::move(target)) {}

std::string settings_file_path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
         "/Mnemara/Mnemara.conf";
}

std::unique_ptr<QSettings> open_settings_for_reading(const std::string& path) {
  if (kind_of(path) == file_kind::unusable) return nullptr;
  return open_ini(path);
}

std::unique_ptr<settings_draft> open_settings_for_writing(const std::string& path) {
  const file_kind kind = kind_of(path);
  if (kind == file_kind::unusable || !make_private_folder(path)) return nullptr;
  const std::string target = real_target(path);
  std::string draft = target + ".XXXXXX";
  // mkostemp creates it with mode 0600, and QSettings keeps a file's mode.
  const int fd = mkostemp(draft.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  close(fd);
  auto settings = std::make_unique<settings_draft>(draft, target);
  if (kind == file_kind::usable) copy_values(path, *settings);
  return settings;
}

bool finish_writing(settings_draft& settings) {
  settings.sync();
  const bool saved = settings.status() == QSettings::NoError && commit_draft(settings.draft()) &&
                     platform::rename_over(settings.draft(), settings.target());
  if (!saved) {
    unlink(settings.draft().c_str());
    return false;
  }
  platform::sync_parent_directory(settings.target());
  return true;
}

}  // namespace mnemara
