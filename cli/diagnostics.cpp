/*
 * Records what the core logs while a command runs, turns a fatal condition into one stderr line
 * and exit code 1, and derives a short reason when a database file will not load.
 */
#include "cli/diagnostics.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "platform/error_log.h"
#include "session/fatal_exit.h"

namespace mnemara::cli {

diagnostics::diagnostics(std::string subject) : subject_(std::move(subject)) {
  // The hooks capture this object, so the destructor must unset both before it goes away.
  set_log_mirror([this](std::string_view message) { messages_.emplace_back(message); });
  set_fatal_handler([this] {
    // The reason is the first line of the last message logged, or a generic text when nothing was
    // logged.
    const std::string reason = messages_.empty() ? "fatal error" : first_line(messages_.back());
    std::cerr << "mnemara: " << subject_ << ": " << reason << '\n';
    std::exit(1);
  });
}

diagnostics::~diagnostics() {
  set_log_mirror({});
  set_fatal_handler({});
}

void diagnostics::show() const {
  for (const std::string& message : messages_) std::cerr << message;
}

std::string first_line(const std::string& message) { return message.substr(0, message.find('\n')); }

std::string why_not_loaded(const std::string& file, const std::vector<std::string>& messages) {
  // The probe open comes first, so a missing or unreadable file is reported with the system's
  // errno text rather than the log.
  if (std::FILE* probe = std::fopen(file.c_str(), "rb")) {
    std::fclose(probe);
  } else {
    return std::strerror(errno);
  }
  // Messages are checked in the order they were logged, and the first recognised one decides the
  // reason.
  for (const std::string& message : messages) {
    if (message.find("Old format") != std::string::npos)
      return "not a database file of the current format (version 12), or damaged";
    if (message.find("problem while reading") != std::string::npos)
      return "the file is incomplete or damaged";
  }
  return messages.empty() ? "unreadable" : first_line(messages.back());
}

}  // namespace mnemara::cli
