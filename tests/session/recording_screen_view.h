// A review screen view that keeps the state of every control it was told
// about, records titles, questions, timers, media and training requests, and
// answers its questions with set answers.
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "session/review_screen_view.h"

namespace mnemara::testing {

// Each override either stores what it was given in a public field or returns a public field set
// beforehand. A test steers the screen by assigning yes, yes_to_default_no, categories,
// new_item_category, pictures and steps, then reads the recorded fields. Control states live in
// private maps that are read through visible, enabled and menu_enabled.
class recording_screen_view : public review_screen_view {
 public:
  // session_view
  bool ask_yes_no(std::string_view caption, std::string_view question) override {
    // Joins caption and question with "|" so a test compares one string; the answer is the yes
    // field whatever was asked.
    questions.push_back(std::string(caption) + "|" + std::string(question));
    return yes;
  }
  void show(std::string_view message) override { shown.emplace_back(message); }

  // Writing a pane's text drops the media recorded for that pane, so media holds only what was set
  // after the latest text.
  void set_pane_text(pane which, std::string_view text) override {
    (which == pane::question ? question_pane : answer_pane) = text;
    media.erase(which);
  }
  bool shows_pictures() const override { return pictures; }
  void set_pane_media(pane which, const pane_media& given, bool with_marker) override {
    // Keeps only the image list, the sound list and the marker flag, overwriting any earlier entry
    // for the same pane.
    media[which] = {given.images, given.sounds, with_marker};
  }
  void prefetch_pictures(const std::vector<std::string>& files) override {
    // Appends rather than replaces, so prefetched gathers the files of every item in order.
    prefetched.insert(prefetched.end(), files.begin(), files.end());
  }
  // Returns what set_pane_text stored or what the test assigned directly, which is how tests
  // simulate typing.
  std::string pane_text(pane which) const override {
    return which == pane::question ? question_pane : answer_pane;
  }
  // A later call for the same control overwrites the earlier one; only the latest state counts.
  void set_visible(screen_control control, bool visible) override { visible_[control] = visible; }
  void set_enabled(screen_control control, bool enabled) override { enabled_[control] = enabled; }
  // Keeps only the last control focused; tests reset the field to see whether one step moved the
  // focus.
  void focus(screen_control control) override { focused = control; }
  void set_menu_button_enabled(menu_button button, bool enabled) override {
    menu_enabled_[button] = enabled;
  }
  void set_title(std::string_view text) override { title = text; }
  void show_grade_labels(const grade_labels& shown) override { labels = shown; }
  std::string first_steps() const override { return steps; }
  void set_placeholders(std::string_view question, std::string_view answer) override {
    placeholders = {std::string(question), std::string(answer)};
  }
  void layout() override { ++layouts; }
  void start_timer(block_timer which, std::chrono::milliseconds delay) override {
    // A timer counts as running while it has an entry here; starting it again replaces its delay,
    // and stop_timer erases it.
    timers[which] = delay;
  }
  void stop_timer(block_timer which) override { timers.erase(which); }
  void train_after_paint(std::chrono::milliseconds budget) override {
    // Stores the budget as a plain millisecond count.
    training.push_back(budget.count());
  }
  void play_sound(std::string_view file) override { sounds.emplace_back(file); }
  void open_image(std::string_view file) override { images.emplace_back(file); }
  // Both category dialogs bump the same counter, so category_dialogs counts either kind.
  category_choice choose_review_categories() override {
    ++category_dialogs;
    return categories;
  }
  // Hands back new_item_category as set by the test; nullopt stands for a cancelled dialog.
  std::optional<std::uint16_t> choose_new_item_category() override {
    ++category_dialogs;
    return new_item_category;
  }
  void inform(std::string_view caption, std::string_view text) override {
    informed.push_back(std::string(caption) + "|" + std::string(text));
  }
  // Kept apart from ask_yes_no with its own list and answer, so a test can tell which kind of
  // question the screen asked.
  bool ask_yes_no_default_no(std::string_view caption, std::string_view question) override {
    questions_default_no.push_back(std::string(caption) + "|" + std::string(question));
    return yes_to_default_no;
  }

  // A control never reported counts as hidden; the contains check keeps at() from throwing on a
  // missing key.
  bool visible(screen_control c) const { return visible_.contains(c) && visible_.at(c); }
  bool enabled(screen_control c) const { return enabled_.contains(c) && enabled_.at(c); }
  bool menu_enabled(menu_button b) const {
    return menu_enabled_.contains(b) && menu_enabled_.at(b);
  }
  bool running(block_timer which) const { return timers.contains(which); }

  // The six grade buttons agree; nullopt when they do not.
  std::optional<bool> grades_visible() const { return all_grades(visible_); }
  std::optional<bool> grades_enabled() const { return all_grades(enabled_); }

  // Answer to every ask_yes_no call.
  bool yes = true;
  // Answer to every default-No question; false by default, so such questions are refused unless a
  // test agrees.
  bool yes_to_default_no = false;
  category_choice categories;                          // no filter
  std::optional<std::uint16_t> new_item_category = 0;  // none: cancelled
  // What a view that shows pictures was told each pane shows below its text.
  struct pane_media_shown {
    std::vector<std::string> images, sounds;
    bool with_marker = false;
    // Defaulted equality lets a test compare a recorded entry with a braced value.
    bool operator==(const pane_media_shown&) const = default;
  };

  bool pictures = false;  // the view shows pictures itself
  std::string question_pane;
  std::string answer_pane;
  // An entry exists only between a set_pane_media call and the next set_pane_text for that pane.
  std::map<pane, pane_media_shown> media;
  std::vector<std::string> prefetched;
  std::string title;
  grade_labels labels;
  std::optional<screen_control> focused;
  std::map<block_timer, std::chrono::milliseconds> timers;
  std::vector<long> training;  // milliseconds
  std::vector<std::string> sounds;
  std::vector<std::string> images;
  std::vector<std::string> questions;  // "caption|question"
  // Same "caption|question" form as questions.
  std::vector<std::string> questions_default_no;
  // Messages passed to show, in call order.
  std::vector<std::string> shown;
  std::vector<std::string> informed;  // "caption|text"
  int layouts = 0;
  int category_dialogs = 0;
  std::string steps;  // what an empty database's status adds
  std::pair<std::string, std::string> placeholders;

 private:
  // Puts the state of grade buttons 0 through 5 into a set of bool, a button missing from the map
  // counting as false. One distinct value means all six agree, and that value is returned.
  // Example: only button 0 enabled gives {false, true}, size 2, so nullopt. The set is never
  // empty, since six values go in.
  static std::optional<bool> all_grades(const std::map<screen_control, bool>& states) {
    std::set<bool> seen;
    for (int g = 0; g <= 5; ++g)
      seen.insert(states.contains(grade_button(g)) && states.at(grade_button(g)));
    if (seen.size() != 1) return std::nullopt;
    return *seen.begin();
  }

  // Keyed by control and filled only by the overrides above.
  std::map<screen_control, bool> visible_;
  std::map<screen_control, bool> enabled_;
  std::map<menu_button, bool> menu_enabled_;
};

}  // namespace mnemara::testing
