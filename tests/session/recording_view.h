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
    enter_says_no.push_back(false);
    return answer_;
  }
  bool ask_yes_no_default_no(std::string_view caption, std::string_view question) override {
    ask_yes_no(caption, question);
    enter_says_no.back() = true;
    return answer_;
  }
  void show(std::string_view message) override { shown.emplace_back(message); }

  std::vector<std::string> questions;  // "caption|question"
  std::vector<bool> enter_says_no;     // each question's default button is No
  std::vector<std::string> shown;

 private:
  bool answer_;
};

}  // namespace mnemara::testing
