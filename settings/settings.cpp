/*
 * Reads and writes the settings record through QSettings. load_settings fills the data directory,
 * then the 32-bit numbers, the texts and the category bit sets. A value that is absent or does not
 * parse leaves its field at the record's default. A file that cannot be opened gives a default
 * record whose data directory is mnemaradb in the documents folder. save_settings writes every
 * field back, except bit sets that were never set, and returns what finish_writing returns.
 */
#include "settings/settings.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <cstdlib>
#include <limits>

#include "settings/settings_file.h"

namespace mnemara {
namespace {

// A 32-bit value: any integer that fits in 32 bits, signed or not, taken as
// its 32 bits, so a signed and an unsigned field read the same text alike.
std::optional<std::uint32_t> dword_value(const QSettings& ini, const char* name) {
  // A value that is not present gives none, so the caller keeps its default.
  const QVariant value = ini.value(name);
  if (!value.isValid()) return std::nullopt;
  bool ok = false;
  // Surrounding spaces are trimmed before parsing; a fraction or any other trailing text fails.
  const qlonglong number = value.toString().trimmed().toLongLong(&ok);
  // The range runs from INT32_MIN to UINT32_MAX, so "-1" and "4294967295" both give 0xFFFFFFFF,
  // and "4294967296" gives none.
  if (!ok || number < std::numeric_limits<std::int32_t>::min() ||
      number > std::numeric_limits<std::uint32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::uint32_t>(number);
}

template <typename Field>
void read_dword(const QSettings& ini, const char* name, Field& field) {
  // The cast to the field's type lets a signed field read "4294967295" as -1.
  if (const auto value = dword_value(ini, name)) field = static_cast<Field>(*value);
}

// A text of at most max_chars; a text ends at its first zero character.
// QSettings splits a hand-written text at unquoted commas (and trims the
// parts), so the parts are joined again; it quotes such texts itself.
std::optional<std::string> text_value(const QSettings& ini, const char* name, int max_chars) {
  const QVariant value = ini.value(name);
  if (!value.isValid()) return std::nullopt;
  // A text that QSettings split into a list is joined again with the commas it was split at.
  QString text =
      value.typeId() == QMetaType::QStringList ? value.toStringList().join(',') : value.toString();
  if (const qsizetype zero = text.indexOf(QChar(0)); zero >= 0) text.truncate(zero);
  // A text that is too long is rejected rather than cut. The limit counts QString UTF-16 units, so
  // the UTF-8 bytes returned may be more.
  if (text.size() > max_chars) return std::nullopt;
  return text.toStdString();
}

void read_text(const QSettings& ini, const char* name, int max_chars, std::string& field) {
  if (auto value = text_value(ini, name, max_chars)) field = std::move(*value);
}

void read_selection(const QSettings& ini, const char* name, std::optional<selection_bits>& field) {
  const QVariant value = ini.value(name);
  if (!value.isValid()) return;
  const QByteArray bytes = value.toByteArray();
  // The bytes are kept as they are, of any length; an empty value still yields a present, empty
  // set.
  field.emplace(bytes.begin(), bytes.end());
}

void read_data_dir(const QSettings& ini, settings& s) {
  const auto path = text_value(ini, "pathtodatadir", max_data_dir_chars);
  // An empty or rejected path falls back to the default, which creates the documents folder.
  if (path && !path->empty()) {
    s.pathtodatadir = *path;
  } else {
    default_data_dir(s);
  }
}

void read_dwords(const QSettings& ini, settings& s) {
  read_dword(ini, "qcleartype", s.qcleartype);
  read_dword(ini, "acleartype", s.acleartype);
  read_dword(ini, "qfontsize", s.qfontsize);
  read_dword(ini, "afontsize", s.afontsize);
  read_dword(ini, "randompick", s.randompick);
  read_dword(ini, "editmode", s.editmode);
  read_dword(ini, "softlimit", s.softlimit);
  read_dword(ini, "blockbuttons", s.blockbuttons);
  read_dword(ini, "autoopenimages", s.autoopenimages);
  read_dword(ini, "mixreviewsfromdifcats", s.mixreviewsfromdifcats);
  read_dword(ini, "skipmode", s.skipmode);
  read_dword(ini, "acs3", s.acs3);
  read_dword(ini, "relearn", s.relearn);
}

void read_texts(const QSettings& ini, settings& s) {
  read_text(ini, "qfontface", max_font_face_chars, s.qfontface);
  read_text(ini, "afontface", max_font_face_chars, s.afontface);
  read_text(ini, "regname", max_regname_chars, s.regname);
  read_text(ini, "regkey", max_regkey_chars, s.regkey);
  read_text(ini, "syncserver", max_syncserver_chars, s.syncserver);
}

void read_selections(const QSettings& ini, settings& s) {
  read_selection(ini, "acs1", s.acs1);
  read_selection(ini, "acs2", s.acs2);
  read_selection(ini, "acs4", s.acs4);
}

void write_text(QSettings& ini, const char* name, const std::string& text) {
  ini.setValue(name, QString::fromStdString(text));
}

void write_selection(QSettings& ini, const char* name, const std::optional<selection_bits>& bits) {
  // A bit set that is absent writes no key.
  if (!bits) return;
  ini.setValue(name, QByteArray(reinterpret_cast<const char*>(bits->data()),
                                static_cast<qsizetype>(bits->size())));
}

void write_values(QSettings& ini, const settings& s) {
  write_text(ini, "pathtodatadir", s.pathtodatadir);
  // The numeric fields are handed to setValue in their own types, which dword_value reads back as
  // text.
  ini.setValue("qcleartype", s.qcleartype);
  ini.setValue("acleartype", s.acleartype);
  ini.setValue("qfontsize", s.qfontsize);
  ini.setValue("afontsize", s.afontsize);
  ini.setValue("randompick", s.randompick);
  ini.setValue("editmode", s.editmode);
  ini.setValue("softlimit", s.softlimit);
  ini.setValue("blockbuttons", s.blockbuttons);
  ini.setValue("autoopenimages", s.autoopenimages);
  ini.setValue("mixreviewsfromdifcats", s.mixreviewsfromdifcats);
  write_text(ini, "qfontface", s.qfontface);
  write_text(ini, "afontface", s.afontface);
  write_text(ini, "regname", s.regname);
  write_text(ini, "regkey", s.regkey);
  ini.setValue("skipmode", s.skipmode);
  ini.setValue("acs3", s.acs3);
  write_selection(ini, "acs1", s.acs1);
  write_selection(ini, "acs2", s.acs2);
  write_selection(ini, "acs4", s.acs4);
  write_text(ini, "syncserver", s.syncserver);
  ini.setValue("relearn", s.relearn);
}

// The folder the tool and the start script also use: XDG_DOCUMENTS_DIR when
// set, else the desktop's documents folder.
QString documents_folder() {
  // An environment value that is set and non-empty wins, decoded in the local 8-bit encoding.
  if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && *documents) {
    return QString::fromLocal8Bit(documents);
  }
  const QString location = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // When Qt reports no documents location, Documents under the home folder is used.
  return location.isEmpty() ? QDir::homePath() + "/Documents" : location;
}

}  // namespace

settings load_settings(const std::string& file) {
  settings s;
  const auto ini = open_settings_for_reading(file);
  // Without a readable file, only the data directory gets a value; every other field keeps the
  // record's default.
  if (!ini) {
    default_data_dir(s);
    return s;
  }
  read_data_dir(*ini, s);
  read_dwords(*ini, s);
  read_texts(*ini, s);
  read_selections(*ini, s);
  return s;
}

bool save_settings(const settings& s, const std::string& file) {
  const auto ini = open_settings_for_writing(file);
  if (!ini) return false;
  write_values(*ini, s);
  return finish_writing(*ini);
}

void default_data_dir(settings& s) {
  const QString documents = documents_folder();
  // Only the documents folder is created here, not mnemaradb, and a failure is not reported.
  QDir().mkpath(documents);
  // The path ends in "/", so file names can be appended to it directly.
  s.pathtodatadir = documents.toStdString() + "/mnemaradb/";
}

// Reads only the data directory, with the same fallbacks as load_settings.
std::string load_data_dir(const std::string& file) {
  settings s;
  if (const auto ini = open_settings_for_reading(file)) {
    read_data_dir(*ini, s);
  } else {
    default_data_dir(s);
  }
  return s.pathtodatadir;
}

}  // namespace mnemara
