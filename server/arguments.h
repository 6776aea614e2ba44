// The command line of mnemara-syncd: words, then options of the form
// --name VALUE.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace mnemara::server {

struct arguments {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;  // "--db" -> "FILE"

  std::string option(const std::string& name, const std::string& otherwise = {}) const {
    const auto found = options.find(name);
    return found == options.end() ? otherwise : found->second;
  }
};

// None (with a message on stderr) for an unknown option or one without its
// value.
std::optional<arguments> parse_arguments(const std::vector<std::string>& args,
                                         const std::set<std::string>& known_options);

// A whole decimal number within [low, high]; none otherwise.
std::optional<long long> parse_number(const std::string& text, long long low, long long high);

}  // namespace mnemara::server
