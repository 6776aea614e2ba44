// A small category tree with items, due reviews and queued items, and a
// settings record and the session's category editor, for the categories
// dialog's tests:
//
//   0 root    nothing
//   1 Name    3 items (1 due), 2 queued
//   2   Sub A 2 items (both due), 1 queued
//   3   Sub B 1 queued
//   4 Idle    1 item, not due
#pragma once

#include <string>

#include "core/category_tree.h"
#include "core/database.h"
#include "core/queue.h"
#include "core/today.h"
#include "session/category_editor.h"
#include "session/learning_session.h"
#include "settings/settings.h"
#include "tests/support/database_fixture.h"

namespace mnemara::testing {

class category_fixture : public database_fixture {
 protected:
  category_fixture() {
    db.time_of_start = static_cast<std::uint32_t>(clock.now() - 100 * 86400);
    const std::uint16_t today = get_today();
    add_element(today, name);
    add_element(today + 5, name);
    add_element(today + 6, name);
    add_element(today - 3, sub_a);
    add_element(today, sub_a);
    add_element(today + 9, idle);
    queue("one", name);
    queue("two", name);
    queue("three", sub_a);
    queue("four", sub_b);
  }

  static const std::string& name_of(int index) {
    return db.category_table[static_cast<std::size_t>(index)]->name;
  }

  const int name = add_category("Name", no_parent);
  const int sub_a = add_category("Sub A", name);
  const int sub_b = add_category("Sub B", name);
  const int idle = add_category("Idle", no_parent);
  settings s;

 private:
  struct silent_view : session_view {
    bool ask_yes_no(std::string_view, std::string_view) override { return true; }
    void show(std::string_view) override {}
  };
  silent_view view;
  learning_session session{view, text_language::english};

 protected:
  category_editor editor{session};

 private:
  static void queue(const std::string& question, int category) {
    queue_add(question, "answer", static_cast<std::uint16_t>(category));
  }
};

}  // namespace mnemara::testing
