/*
 * Takes one file and optional directory and category options, and makes sure the data directory
 * exists before opening it. It notes the outermost folder that was missing first. The import runs
 * inside with_open_session, and its warnings and result line are printed. When the import is
 * refused, the folder tree created for it is removed again. Items without a category get the
 * default category from the stored settings.
 */
#include "cli/import_command.h"

#include <filesystem>
#include <iostream>
#include <optional>

#include "cli/default_paths.h"
#include "cli/open_session.h"
#include "cli/terminal.h"
#include "import/file_import.h"
#include "settings/settings.h"

namespace mnemara::cli {
namespace {

constexpr const char* usage =
    "usage: mnemara import [--data DIR] [--category A/B/C] FILE\n"
    "  FILE is a package (.apkg, .colpkg) or a tab-separated file (.tsv, .txt) with the\n"
    "  lines of mnemara add --tsv; --category puts every category and item under A/B/C\n";

struct import_options {
  std::string data_dir;
  import_request request;
};

// Exactly one non-option argument is the file, and a second one or any unknown "--" word is wrong
// usage. A repeated option keeps its last value. Giving --category always sets the request's
// category, even to an empty string.
std::optional<import_options> parse_options(const std::vector<std::string>& args) {
  import_options options;
  bool have_file = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if ((arg == "--data" || arg == "--category") && i + 1 < args.size()) {
      (arg == "--data" ? options.data_dir : options.request.category.emplace()) = args[++i];
    } else if (arg.starts_with("--") || have_file) {
      return std::nullopt;
    } else {
      options.request.file = arg;
      have_file = true;
    }
  }
  if (!have_file) return std::nullopt;
  return options;
}

// The outermost folder of `path` that does not exist yet, none when all do.
std::optional<std::filesystem::path> first_missing_folder(const std::filesystem::path& path) {
  // Walks upward from the absolute, normalised path while each level is missing, remembering the
  // last missing one. If /home/u exists, then for /home/u/a/b it finds /home/u/a/b and /home/u/a
  // missing, stops at /home/u, and returns /home/u/a. has_relative_path stops the walk at the
  // root. Any filesystem error gives none, so nothing is removed later.
  std::error_code error;
  std::filesystem::path at = std::filesystem::absolute(path, error).lexically_normal();
  if (!at.has_filename()) at = at.parent_path();  // "db/"
  std::optional<std::filesystem::path> missing;
  while (!error && at.has_relative_path() && !std::filesystem::exists(at, error)) {
    missing = at;
    at = at.parent_path();
  }
  return error ? std::nullopt : missing;
}

}  // namespace

int run_import(const std::vector<std::string>& args) {
  std::optional<import_options> options = parse_options(args);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  const std::string directory =
      options->data_dir.empty() ? default_data_directory() : options->data_dir;
  // An import may well start a new data directory; a refused one leaves none.
  const std::optional<std::filesystem::path> made = first_missing_folder(directory);
  // Errors here are ignored: a directory that still cannot be used is reported by
  // with_open_session, with exit code 2.
  std::error_code ignored;
  std::filesystem::create_directories(directory, ignored);
  // As mnemara add: items without a category go where the window puts new ones.
  options->request.default_category = static_cast<std::uint16_t>(load_settings().acs3);
  const terminal tty;
  terminal_view view(tty, false);
  // Kept apart from the status because a status of 1 can also mean a successful import whose save
  // failed, and that must not remove anything.
  bool imported = false;
  const int status = with_open_session(
      directory, view, prediction_engine::leave_closed, [&](learning_session& session) {
        const import_report report = import_file(session, options->request);
        for (const std::string& warning : report.warnings)
          std::cerr << "mnemara: " << warning << '\n';
        (report.imported ? std::cout : std::cerr)
            << (report.imported ? "" : "mnemara: ") << report.line << '\n';
        imported = report.imported;
        return report.imported ? 0 : 1;
      });
  // Runs when the import was refused or never ran because the directory could not be opened. Only
  // the folder found missing before creation is removed, with everything under it.
  if (!imported && made) std::filesystem::remove_all(*made, ignored);
  return status;
}

}  // namespace mnemara::cli
