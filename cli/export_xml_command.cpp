/*
 * Parses the export-xml options, loads the data directory's elements.bin with load_for_export
 * while its messages are recorded, and writes the XML to a file or to standard output. A loading
 * or writing failure gives one stderr line and exit 1; wrong usage exits 2.
 */
#include "cli/export_xml_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>

#include "cli/default_paths.h"
#include "cli/diagnostics.h"
#include "session/xml_export.h"

namespace mnemara::cli {
namespace {

constexpr const char* usage = "usage: mnemara export-xml [--data DIR] [-o FILE]\n";

struct export_options {
  std::string data_dir;
  std::string output;  // empty: standard output
};

std::optional<export_options> parse_export_options(const std::vector<std::string>& args) {
  export_options options;
  // Arguments come in pairs: a flag and its value.
  for (std::size_t i = 0; i < args.size(); i += 2) {
    std::string* value = args[i] == "--data" ? &options.data_dir
                         : args[i] == "-o"   ? &options.output
                                             : nullptr;
    // An unknown flag, a flag given twice (its value is already set), or a missing or empty value
    // makes it wrong usage.
    if (!value || !value->empty() || i + 1 >= args.size() || args[i + 1].empty()) return {};
    *value = args[i + 1];
  }
  if (options.data_dir.empty()) options.data_dir = default_data_directory();
  return options;
}

// Loads the directory's elements.bin without opening the database (no
// lockfile); repairs go to stderr. The reason when it cannot be loaded.
std::optional<std::string> load_database(const std::string& data_dir) {
  // A slash is added only when the directory lacks one, so "dir/" and "dir" both give
  // dir/elements.bin.
  const std::string file = data_dir + (data_dir.ends_with('/') ? "" : "/") + "elements.bin";
  const diagnostics log("cannot load " + file);
  if (load_for_export(file) == 0) {
    // On success the messages recorded while loading, such as repairs, are printed to stderr.
    log.show();
    return std::nullopt;
  }
  const std::string reason = why_not_loaded(file, log.messages());
  return "cannot load " + file + ": " + reason;
}

}  // namespace

int run_export_xml(const std::vector<std::string>& args) {
  const auto options = parse_export_options(args);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  if (const auto failure = load_database(options->data_dir)) {
    std::cerr << "mnemara: " << *failure << '\n';
    return 1;
  }
  const bool to_stdout = options->output.empty();
  const std::string target = to_stdout ? "to standard output" : options->output;
  // Texts the layout cannot hold whole are reported; a failure is one line.
  const diagnostics log("cannot write " + target);
  if ((to_stdout ? export_xml_to(stdout) : export_xml(options->output)) != 0) {
    std::cerr << "mnemara: cannot write " << target << ": " << std::strerror(errno) << '\n';
    return 1;
  }
  // Messages from the export, such as texts the layout could not hold whole, go to stderr only
  // when the write succeeded.
  log.show();
  return 0;
}

}  // namespace mnemara::cli
