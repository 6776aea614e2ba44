// mnemara import: a package (.apkg, .colpkg) or a tab-separated file into a
// data directory, whole or not at all.
#pragma once

#include <string>
#include <vector>

namespace mnemara::cli {

// 0 when the file was imported and saved, 1 when it was refused (nothing
// changed), 2 for wrong usage or a directory that cannot be opened.
int run_import(const std::vector<std::string>& args);

}  // namespace mnemara::cli
