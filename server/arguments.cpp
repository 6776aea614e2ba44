/*
 * Splits a command line into words and --name VALUE pairs, refusing an unknown option or a final
 * one without a value with a message on stderr, and reads bounded whole decimal numbers from text.
 */
#include "server/arguments.h"

#include <charconv>
#include <cstdio>

namespace mnemara::server {

std::optional<arguments> parse_arguments(const std::vector<std::string>& args,
                                         const std::set<std::string>& known_options) {
  arguments parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) != 0) {
      parsed.words.push_back(args[i]);
      continue;
    }
    if (!known_options.contains(args[i])) {
      std::fprintf(stderr, "mnemara-syncd: unknown option %s\n", args[i].c_str());
      return std::nullopt;
    }
    if (i + 1 == args.size()) {
      std::fprintf(stderr, "mnemara-syncd: %s needs a value\n", args[i].c_str());
      return std::nullopt;
    }
    // The following argument is the value even when it starts with --, and a repeated option keeps
    // its last value.
    parsed.options[args[i]] = args[i + 1];
    ++i;
  }
  return parsed;
}

std::optional<long long> parse_number(const std::string& text, long long low, long long high) {
  long long value = 0;
  // Empty text, a plus sign, spaces, overflow and trailing characters such as 12x all fail here.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < low || value > high)
    return std::nullopt;
  return value;
}

}  // namespace mnemara::server
