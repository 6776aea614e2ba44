// A session view that records what it was shown and asked, and answers
// every question with a set answer.
#pragma once

#include <string>
#include <vector>

#include "session/session_view.h"

namespace mnemara::testing {

class recording_view : public session_view {
 public:
  explicit recording_view(bool answer = false) : answer_(answer) {}

  bool ask_yes_no(std::string_view caption, std::string_view question) override {
    questions.push_back(std::string(caption) + "|" + std::string(question));
    return answer_;
  }
  void show(std::string_view message) override { shown.emplace_back(message); }

  std::vector<std::string> questions;  // "caption|question"
  std::vector<std::string> shown;

 private:
  bool answer_;
};

}  // namespace mnemara::testing
