#include "cli/diagnostics.h"

#include <cstdlib>
#include <iostream>

#include "core/error_log.h"
#include "core/fatal.h"

namespace mnemara::cli {

diagnostics::diagnostics(std::string subject) : subject_(std::move(subject)) {
  set_log_mirror([this](std::string_view message) { messages_.emplace_back(message); });
  set_fatal_handler([this] {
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

}  // namespace mnemara::cli
