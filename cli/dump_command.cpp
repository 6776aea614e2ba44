/*
 * Parses the dump arguments, turns a directory into its elements.bin, loads that file with
 * load_bin while a diagnostics object records the messages, and prints the global db as text or
 * JSON. Both printers list db.category_table in index order and follow element_list from its head
 * through next.
 */
#include "cli/dump_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "cli/default_paths.h"
#include "cli/diagnostics.h"
#include "core/binary_file.h"
#include "core/category_tree.h"
#include "core/database.h"

namespace mnemara::cli {
namespace {

using nlohmann::json;

struct dump_options {
  bool json = false;
  std::string path;
};

// At most one path is allowed; any other argument starting with "-" (a lone "-" too) or a second
// path is wrong usage, and with no path the settings' directory is used.
std::optional<dump_options> parse_dump_options(const std::vector<std::string>& args) {
  dump_options options;
  for (const std::string& arg : args) {
    if (arg == "--json") {
      options.json = true;
    } else if (arg.starts_with("-") || !options.path.empty()) {
      return std::nullopt;
    } else {
      options.path = arg;
    }
  }
  if (options.path.empty()) options.path = default_data_directory();
  return options;
}

std::string database_file(const std::string& path) {
  std::error_code ignored;
  // The error code is ignored, so a path that does not exist is treated as a file and load_bin's
  // failure explains it.
  if (std::filesystem::is_directory(path, ignored)) {
    return path.ends_with('/') ? path + "elements.bin" : path + "/elements.bin";
  }
  return path;
}

// Texts from a damaged file need not be valid UTF-8; show them anyway.
std::string json_quoted(std::string_view bytes) {
  // The replace handler puts replacement characters in place of invalid UTF-8 instead of throwing;
  // indent -1 keeps the quoted text on one line.
  return json(std::string(bytes)).dump(-1, ' ', false, json::error_handler_t::replace);
}

json category_json(const category& cat) {
  return {{"name", cat.name},        {"parent", cat.parent},   {"qbgclr", cat.qbgclr},
          {"abgclr", cat.abgclr},    {"qfntclr", cat.qfntclr}, {"afntclr", cat.afntclr},
          {"qimg", cat.qimg.str()},  {"aimg", cat.aimg.str()}, {"qfont", cat.qfont.str()},
          {"afont", cat.afont.str()}};
}

json element_json(const element& e) {
  return {{"id", e.id},
          {"tm_t_rpt", e.tm_t_rpt},
          {"stm_t_rpt", e.stm_t_rpt},
          {"ctgr", e.ctgr},
          {"q", e.q.str()},
          {"a", e.a.str()},
          {"l_ivl", e.l_ivl},
          {"rl_l_ivl", e.rl_l_ivl},
          {"ivl", e.ivl},
          {"rp", e.rp},
          {"gr", e.gr},
          {"sstick", e.sstick},
          {"hstick", e.hstick}};
}

// The same replace handler is applied to the whole document, indented by two spaces.
void print_json() {
  json categories = json::array();
  for (const auto& cat : db.category_table) categories.push_back(category_json(*cat));
  json elements = json::array();
  for (const element* e = db.element_list; e; e = e->next) elements.push_back(element_json(*e));
  const json database = {
      {"time_of_start", db.time_of_start}, {"categories", categories}, {"elements", elements}};
  std::cout << database.dump(2, ' ', false, json::error_handler_t::replace) << '\n';
}

void print_text() {
  // The counts come from category_count and element_count.
  std::printf("time_of_start: %u\ncategories: %u\n", db.time_of_start, category_count());
  for (std::size_t i = 0; i < db.category_table.size(); ++i) {
    const category& c = *db.category_table[i];
    std::printf(
        "[%zu] name=%s parent=%u qbgclr=0x%08x abgclr=0x%08x qfntclr=0x%08x afntclr=0x%08x "
        "qimg=%s aimg=%s qfont=%s afont=%s\n",
        i, json_quoted(c.name).c_str(), c.parent, c.qbgclr, c.abgclr, c.qfntclr, c.afntclr,
        json_quoted(c.qimg.view()).c_str(), json_quoted(c.aimg.view()).c_str(),
        json_quoted(c.qfont.view()).c_str(), json_quoted(c.afont.view()).c_str());
  }
  std::printf("elements: %u\n", element_count());
  for (const element* e = db.element_list; e; e = e->next) {
    std::printf(
        "id=%u tm_t_rpt=%u stm_t_rpt=%u ctgr=%u l_ivl=%u rl_l_ivl=%u ivl=%u rp=%u gr=%u "
        "sstick=%u hstick=%u\n  q=%s\n  a=%s\n",
        e->id, e->tm_t_rpt, e->stm_t_rpt, e->ctgr, e->l_ivl, e->rl_l_ivl, e->ivl, e->rp, e->gr,
        e->sstick, e->hstick, json_quoted(e->q.view()).c_str(), json_quoted(e->a.view()).c_str());
  }
}

}  // namespace

int run_dump(const std::vector<std::string>& args) {
  const auto options = parse_dump_options(args);
  if (!options) {
    std::cerr << "usage: mnemara dump [--json] [PATH]\n";
    return 2;
  }
  const std::string file = database_file(options->path);
  // The log is created before loading so that load_bin's messages are recorded; after a successful
  // load they go to stderr, which keeps stdout for the dump alone.
  const diagnostics log("cannot load " + file);
  if (load_bin(file) != 0) {
    std::cerr << "mnemara: cannot load " << file << ": " << why_not_loaded(file, log.messages())
              << '\n';
    return 1;
  }
  log.show();
  if (options->json) {
    print_json();
  } else {
    print_text();
  }
  return 0;
}

}  // namespace mnemara::cli
