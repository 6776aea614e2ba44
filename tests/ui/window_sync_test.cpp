// The window's sync commands against a real mnemara-syncd: the keys and the
// boxes of each command, the spinner on screen, the saved database. What the
// commands do is tested without a window in tests/app.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "core/database.h"
#include "session/learning_session.h"
#include "settings/settings.h"
#include "sync/transport.h"
#include "tests/e2e/device_database.h"
#include "tests/e2e/syncd_process.h"
#include "tests/session/recording_view.h"
#include "tests/support/bin_builder.h"
#include "tests/support/database_fixture.h"
#include "tests/support/modal_answer.h"
#include "tests/ui/window_fixture.h"
#include "ui/main_window.h"
#include "ui/review_button.h"
#include "ui/shell.h"

namespace mnemara {
namespace {

using e2e::line_of;
using e2e::real_now;

// Takes connections and answers none: each is held for a while, then
// closed, as a server that hangs would.
class silent_server {
 public:
  // The address is zeroed, so binding port 0 on loopback lets the kernel choose a free port, and
  // getsockname reads that port back. The serving thread starts last, after port_ is known.
  explicit silent_server(std::chrono::milliseconds hold) : hold_(hold) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), length), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // Setting stopping_ makes serve() leave within one 20 ms poll or one 10 ms hold step, so join
  // returns soon. The listener is closed only after join, so the thread never polls a closed
  // descriptor.
  ~silent_server() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }

  std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  // Connections are served one at a time. The 20 ms poll timeout lets the loop recheck stopping_
  // while nobody connects. Each accepted connection is read from and written to never, then closed
  // once hold_ has passed or the server is stopping. Connections queued meanwhile wait in the
  // listen backlog of 4.
  void serve() {
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) != 1) continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      const auto until = std::chrono::steady_clock::now() + hold_;
      while (!stopping_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::close(connection);
    }
  }

  std::chrono::milliseconds hold_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  // Atomic because the test thread writes it while serve() reads it on its own thread.
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Records the question pane's text at every paint.
class paint_recorder : public QObject {
 public:
  // The filter goes on the viewport, because a QPlainTextEdit paints its text there and its paint
  // events arrive there, not at the edit itself. The destructor removes it, so the pane must
  // outlive the recorder.
  explicit paint_recorder(QPlainTextEdit* pane) : pane_(pane) {
    pane->viewport()->installEventFilter(this);
  }
  ~paint_recorder() override { pane_->viewport()->removeEventFilter(this); }

  std::set<std::string> painted;

 protected:
  // Returning false lets every paint go ahead as usual. Being a set, painted keeps each distinct
  // text once, so its size counts different frames, not repaints.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) painted.insert(pane_->toPlainText().toStdString());
    return false;
  }

 private:
  QPlainTextEdit* pane_;
};

class window_sync_test : public testing::window_fixture {
 protected:
  // Members are built before this body runs, so a_start and server already exist. The server is
  // started before the device database for folder a/ is written under its start day.
  window_sync_test() {
    // The server refuses a device whose clock is half an hour off its own.
    clock.set_utc(real_now());
    server.start();
    e2e::write_device_database(dir, "a/", "a", a_start);
  }

  // The window and its session go first, while net_close() has not yet run.
  ~window_sync_test() override {
    app.reset();
    net_close();
  }

  // Settings are written before start() because the shell reads them there. An empty
  // server_address means the syncd server; a silent_server's address can be given instead.
  main_window& open_window(const std::string& folder,
                           text_language language = text_language::english,
                           const std::string& account = "alice", const std::string& key = "secret",
                           const std::string& server_address = {}) {
    std::filesystem::create_directories(dir.file(folder));
    settings s;
    s.pathtodatadir = dir.file(folder);
    s.blockbuttons = 0;
    s.syncserver = server_address.empty() ? server.address() : server_address;
    s.regname = account;
    s.regkey = key;
    save_settings(s, settings_file());
    return start(language);
  }

  std::string status() const { return question_text(); }

  // The account's versions as the server has stored them.
  int stored_versions(const std::string& account) const {
    // Reads the output of "account list" and looks for a line that begins with the account and two
    // spaces; atoi then reads the number after them, e.g. "alice  2" gives 2. The two spaces keep
    // "alice" from matching another account that merely starts with it. An absent account gives 0.
    std::istringstream lines(server.tool({"account", "list"}).out);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(account + "  ", 0) == 0) return std::atoi(line.c_str() + account.size() + 2);
    return 0;
  }

  // An upload ends for the device once it has sent everything; the server
  // stores it a moment later.
  void await_versions(const std::string& account, int count) const {
    // Polls every 10 ms for up to 60 s; the assertion after the loop shows the server's log if the
    // count never came.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (stored_versions(account) < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GE(stored_versions(account), count) << server.log();
  }

  // Device a's database on the server, put there by autosync.
  void export_a(text_language language = text_language::english,
                const std::string& account = "alice", const std::string& key = "secret",
                const char* uploaded = "DB synced (copied to server).") {
    // F5 here is the first sync for this account, so the status must say the database was copied
    // to the server. Waiting for version 1 after closing covers the moment between the device's
    // end and the server's store.
    open_window("a/", language, account, key);
    press(Qt::Key_F5);
    EXPECT_EQ(line_of(status(), 0), uploaded) << server.log();
    close_window();
    await_versions(account, 1);
  }

  // The saved database of a folder: each question with its repetitions.
  std::map<std::string, int> saved_repetitions(const std::string& folder) {
    // A session of its own, with no window, opens the folder after the window has closed it. The
    // map is keyed by question text, so comparing it to a_content checks both which items exist
    // and their rp.
    testing::recording_view view;
    learning_session session(view, text_language::english);
    EXPECT_NE(session.open(dir.file(folder), prediction_engine::leave_closed),
              open_result::not_accessible);
    std::map<std::string, int> out;
    for (const element* e = db.element_list; e; e = e->next) out[std::string(e->q.view())] = e->rp;
    EXPECT_EQ(session.close(), close_result::closed);
    return out;
  }

  // The expected saved state after a copy from the server: three questions, each with 3
  // repetitions.
  const std::map<std::string, int> a_content{
      {"a question 0", 3}, {"a question 1", 3}, {"a question 2", 3}};
  // 100 days before now, in seconds (86400 per day).
  const std::uint32_t a_start = static_cast<std::uint32_t>(real_now() - 100 * 86400);
  e2e::syncd_process server;
};

TEST_F(window_sync_test, AutosyncCopiesADatabaseUpAndIntoANewDataDirectoryInEitherLanguage) {
  const struct {
    text_language language;
    const char* account;
    const char* key;
    const char* folder;
    const char* uploaded;
    const char* downloaded;
    const char* counters;
  } cases[] = {
      {text_language::english, "alice", "secret", "new_en/", "DB synced (copied to server).",
       "DB synced (copied from server).", "Reviews for today: 2"},
      {text_language::polish, "bob", "bobs key", "new_pl/",
       "Baza zsynchronizowana (skopiowana na serwer)", "Baza zsynchronizowana (pobrana z serwera).",
       "Powtórek na dziś: 2"},
  };
  // Each case uses its own account, so its upload is that account's first version. It then
  // downloads into a folder that has no database yet. The second status line gives the counters
  // for the copied database.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.downloaded);
    export_a(c.language, c.account, c.key, c.uploaded);
    open_window(c.folder, c.language, c.account, c.key);
    press(Qt::Key_F5);
    EXPECT_EQ(line_of(status(), 0), c.downloaded) << server.log();
    EXPECT_EQ(line_of(status(), 1), c.counters);
    close_window();
    EXPECT_EQ(saved_repetitions(c.folder), a_content);
  }
}

// What a box said and which button it had as default; the default (what
// Enter takes) is clicked, or the button of that text.
struct box_seen {
  std::string said;
  std::string default_button;
};

// The lambda keeps seen by reference, so seen must outlive the box. An empty button clicks the
// box's default, as Enter would. Otherwise the button's text must match exactly, mnemonic '&'
// included, e.g. "&Yes".
void answer_box(box_seen& seen, const QString& button = {}) {
  testing::when_shown<QMessageBox>(nullptr, [&seen, button](QMessageBox* box) {
    seen.said = (box->windowTitle() + "|" + box->text()).toStdString();
    QPushButton* by_default = box->defaultButton();
    seen.default_button = by_default ? by_default->text().toStdString() : "";
    for (QAbstractButton* b : box->buttons())
      if (button.isEmpty() ? b == by_default : b->text() == button) b->click();
  });
}

// The database here was graded since autosync put it on the server: the
// import asks, No (the default) keeps the grade, Yes imports as before.
TEST_F(window_sync_test, ImportAsksBeforeItDiscardsAGradeGivenSinceTheLastSync) {
  const struct {
    text_language language;
    const char* account;
    const char* key;
    const char* uploaded;
    const char* caption;
    const char* question;
    const char* no;
    const char* yes;
  } cases[] = {
      {text_language::english, "alice", "secret", "DB synced (copied to server).",
       "Unsynced changes",
       "This replaces the 3 items on this computer with the server's copy; changes made here "
       "since the last sync (",
       "&No", "&Yes"},
      {text_language::polish, "bob", "bobs key", "Baza zsynchronizowana (skopiowana na serwer)",
       "Niezsynchronizowane zmiany",
       "Import zastąpi bazę na tym komputerze (liczba elementów: 3) kopią z serwera; zmiany "
       "wprowadzone tutaj od ostatniej synchronizacji (",
       "&Nie", "&Tak"},
  };
  // After the upload, one item is graded 4 and the review left with Escape, so the local copy
  // differs from the server's. Clicking the default (No) keeps that grade, and the saved database
  // then differs from a_content. Clicking Yes in a new window brings back the server's copy.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    export_a(c.language, c.account, c.key, c.uploaded);
    main_window& w = open_window("a/", c.language, c.account, c.key);
    QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
    press(Qt::Key_Space);
    press(Qt::Key_4);
    press(Qt::Key_Escape);

    box_seen seen;
    answer_box(seen);
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(seen.said.substr(0, seen.said.find('|')), c.caption);
    EXPECT_NE(seen.said.find(c.question), std::string::npos) << seen.said;
    EXPECT_EQ(seen.default_button, c.no);
    close_window();
    EXPECT_NE(saved_repetitions("a/"), a_content);

    open_window("a/", c.language, c.account, c.key);
    answer_box(seen, c.yes);
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    close_window();
    EXPECT_EQ(saved_repetitions("a/"), a_content);
  }
}

// Another machine uploaded since this one last synced: the export asks,
// No (the default) leaves the server as it is, Yes exports as before.
TEST_F(window_sync_test, ExportAsksBeforeItReplacesAnotherMachinesVersion) {
  // Folder c/ first downloads a's copy with F5, grades one item 5 and uploads it, making version
  // 2. Device a/ then grades an item of its own, so its export would replace another machine's
  // version.
  export_a();
  main_window& other = open_window("c/");
  press(Qt::Key_F5);
  QTest::mouseClick(other.button(screen_control::scheduled_button), Qt::LeftButton);
  press(Qt::Key_Space);
  press(Qt::Key_5);
  press(Qt::Key_Escape);
  press(Qt::Key_F5);
  ASSERT_EQ(line_of(status(), 0), "DB synced (copied to server).") << server.log();
  close_window();
  await_versions("alice", 2);

  main_window& w = open_window("a/");
  QTest::mouseClick(w.button(screen_control::scheduled_button), Qt::LeftButton);
  press(Qt::Key_Space);
  press(Qt::Key_3);
  press(Qt::Key_Escape);
  box_seen seen;
  answer_box(seen);
  press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(seen.said.rfind("Changes on the server|The server has changes from another device, "
                            "made ",
                            0),
            0u)
      << seen.said;
  EXPECT_NE(seen.said.find("\"mnemara-syncd account restore alice\""), std::string::npos);
  EXPECT_EQ(seen.default_button, "&No");
  // After No, the status reports the cancel, and the server still holds 2 versions.
  EXPECT_EQ(line_of(status(), 0), "Export cancelled.");
  EXPECT_EQ(stored_versions("alice"), 2);

  answer_box(seen, "&Yes");
  press(Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(line_of(status(), 0), "Database successfully copied to Mnemara server.");
  await_versions("alice", 3);
}

// One window answers all three commands. Each wrong-key failure names the command in its last
// words, and no version is ever stored.
TEST_F(window_sync_test, AWrongKeyIsReportedAsAnAuthorizationFailureByEachCommand) {
  open_window("a/", text_language::english, "alice", "not the key");
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* message;
  } cases[] = {
      {Qt::Key_F5, Qt::NoModifier,
       "Authorization failed: the server did not accept the account name or key, database was not "
       "synchronized."},
      {Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier,
       "Authorization failed: the server did not accept the account name or key, database was not "
       "imported."},
      {Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier,
       "Authorization failed: the server did not accept the account name or key, database was not "
       "exported."},
  };
  for (const auto& c : cases) {
    press(c.key, c.modifiers);
    EXPECT_EQ(line_of(status(), 0), c.message);
  }
  close_window();
  EXPECT_EQ(stored_versions("alice"), 0);
}

// The server holds each connection 700 ms without a byte, so the sync ends with a terminated
// connection. Meanwhile the question pane must repaint at least three distinct texts starting
// "Please wait.", so the spinner kept moving on screen and the window did not freeze.
TEST_F(window_sync_test, TheSpinnerKeepsTurningOnScreenWhileTheServerKeepsSilent) {
  silent_server silent(std::chrono::milliseconds(700));
  main_window& w = open_window("a/", text_language::english, "alice", "secret", silent.address());
  paint_recorder recorder(w.pane_widget(pane::question));
  press(Qt::Key_F5);
  EXPECT_EQ(line_of(status(), 0),
            "Connection was terminated during sync, database was not "
            "synchronized.");
  std::set<std::string> spinner;
  for (const std::string& text : recorder.painted)
    if (text.rfind("Please wait.", 0) == 0) spinner.insert(text);
  EXPECT_GE(spinner.size(), 3u);
}

}  // namespace
}  // namespace mnemara
