/*
 * Tests the channel that keeps mnemarapad to one running copy. Helper processes show that a second
 * start raises the first, and that a socket left behind by a killed copy is taken over. Within one
 * process, the tests cover due-count queries, malformed requests, parsing of the answer, and where
 * the socket is named. The fixture points XDG_RUNTIME_DIR at a fresh folder so each test has its
 * own socket, and restores the variable afterwards. Blocking clients run on another thread while
 * this thread spins the Qt event loop, so the single_instance here can answer them.
 */
#include "ui/single_instance.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <optional>
#include <string>

#include "tests/support/qt_environment.h"
#include "tests/support/temp_dir.h"

namespace mnemara {
namespace {

// One QApplication serves every test in the binary, created through a global test environment.
const auto* const qt =
    ::testing::AddGlobalTestEnvironment(new testing::qt_environment<QApplication>);

// Every test gets its own channel: XDG_RUNTIME_DIR points into a fresh folder.
class channel_test : public ::testing::Test {
 protected:
  // The old value is saved before it is overridden, and the run folder is created so the channel
  // can live in it.
  channel_test() {
    const char* old = std::getenv("XDG_RUNTIME_DIR");
    if (old) saved_ = old;
    std::filesystem::create_directories(dir.file("run"));
    setenv("XDG_RUNTIME_DIR", dir.file("run").c_str(), 1);
  }
  // Restores the old value, or removes the variable if there was none, so later tests see the
  // process's own environment.
  ~channel_test() override {
    if (saved_) {
      setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_RUNTIME_DIR");
    }
  }

  // The blocking client runs on its own thread so this one can serve.
  template <typename F>
  auto off_thread(F client) {
    // std::launch::async forces a new thread. A deferred task would instead run inside get() on
    // this thread, where nothing would serve the request.
    auto future = std::async(std::launch::async, client);
    // qWaitFor keeps processing events while it waits, which is what lets the server side answer.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
        60000));
    return future.get();
  }

  // Sends bytes as a raw local client; what came back before it was closed.
  QByteArray exchange_raw(const QByteArray& bytes) {
    QLocalSocket socket;
    socket.connectToServer(single_instance_name());
    EXPECT_TRUE(socket.waitForConnected(60000));
    socket.write(bytes);
    QByteArray answer;
    // Bytes are gathered as they arrive, and readAll after the close picks up whatever was still
    // buffered.
    connect_answer(socket, answer);
    // The server is expected to close every connection itself, whether after an answer or after
    // dropping the request.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 60000));
    return answer + socket.readAll();
  }

  testing::temp_dir dir;

 private:
  static void connect_answer(QLocalSocket& socket, QByteArray& answer) {
    QObject::connect(&socket, &QLocalSocket::readyRead, &socket,
                     [&] { answer += socket.readAll(); });
  }
  std::optional<std::string> saved_;
};

// Falls back to the current directory when MNEMARA_TEST_BINARY_DIR is unset.
std::string helper_path() {
  const char* build = std::getenv("MNEMARA_TEST_BINARY_DIR");
  return std::string(build ? build : ".") + "/tests/single_instance_helper";
}

QString first_line(QProcess& process) {
  // Waits only when no whole line is buffered. If nothing comes within 60 s, readLine gives an
  // empty line and the comparison fails.
  if (!process.canReadLine()) process.waitForReadyRead(60000);
  return QString::fromUtf8(process.readLine()).trimmed();
}

TEST_F(channel_test, TheSecondCopyRaisesTheFirstAndAStaleSocketIsTakenOver) {
  QProcess first;
  first.start(QString::fromStdString(helper_path()), {});
  ASSERT_EQ(first_line(first), "first");

  QProcess second;
  second.start(QString::fromStdString(helper_path()), {});
  ASSERT_TRUE(second.waitForFinished(60000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first_line(second), "second");
  // The first copy ends by itself, because its raise_requested handler quits the event loop.
  ASSERT_TRUE(first.waitForFinished(60000));
  EXPECT_EQ(first_line(first), "raised");

  // A copy that dies leaves its socket behind; the next start is the first.
  QProcess killed;
  killed.start(QString::fromStdString(helper_path()), {});
  ASSERT_EQ(first_line(killed), "first");
  ::kill(static_cast<pid_t>(killed.processId()), SIGKILL);
  ASSERT_TRUE(killed.waitForFinished(60000));
  // After SIGKILL the socket file is still present, so the next copy must find that nobody answers
  // on it.
  ASSERT_TRUE(QFileInfo::exists(single_instance_name()));
  QProcess next;
  next.start(QString::fromStdString(helper_path()), {});
  EXPECT_EQ(first_line(next), "first");
  next.kill();
  next.waitForFinished(60000);
}

TEST_F(channel_test, TheDueCountIsAnsweredOnlyWhileSet) {
  EXPECT_EQ(ask_running_due_count(), std::nullopt);  // nobody listens

  single_instance instance;
  ASSERT_TRUE(instance.claim());
  // Claimed, but with no count source set, the query still gets no number.
  EXPECT_EQ(off_thread([] { return ask_running_due_count(5000); }), std::nullopt);
  int due = 42;
  // The function is called on each request, so changing due changes the next answer, and 0 comes
  // back as 0 rather than none.
  instance.set_due_count([&] { return due; });
  EXPECT_EQ(off_thread([] { return ask_running_due_count(5000); }), 42);
  due = 0;
  EXPECT_EQ(off_thread([] { return ask_running_due_count(5000); }), 0);
}

TEST_F(channel_test, BadRequestsAreDroppedWithoutEffect) {
  single_instance instance;
  ASSERT_TRUE(instance.claim());
  instance.set_due_count([] { return 7; });
  int raises = 0;
  QObject::connect(&instance, &single_instance::raise_requested, [&] { ++raises; });

  struct bad_case {
    const char* what;
    QByteArray bytes;
  };
  // Only an exact "due" or "raise" line is a request: each of these gets an empty reply and must
  // not raise.
  const bad_case cases[] = {
      {"unknown request", "hello\n"},
      {"request with trailing space", "due \n"},
      {"request in capitals", "RAISE\n"},
      {"carriage return", "raise\r\n"},
      {"overlong line", QByteArray(200, 'x')},
      {"overlong line ending in a newline", QByteArray(100, 'x') + "\nraise\n"},
      {"silence", ""},  // cut off by the connection timeout
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(exchange_raw(c.bytes), QByteArray());
  }
  EXPECT_EQ(raises, 0);

  // One request per connection: the second line is never read.
  EXPECT_EQ(exchange_raw("due\nraise\n"), "7\n");
  EXPECT_EQ(exchange_raw("raise\nraise\n"), QByteArray());
  EXPECT_TRUE(QTest::qWaitFor([&] { return raises == 1; }, 60000));
  // Waits another 100 ms so that a late second raise would still be counted.
  QTest::qWait(100);
  EXPECT_EQ(raises, 1);
}

TEST_F(channel_test, AnAnswerThatIsNoCountIsNone) {
  struct answer_case {
    std::string_view line;
    std::optional<int> count;
  };
  // Only plain decimal digits up to nine of them are a count; 1000000000, a sign, a space or hex
  // give none.
  const answer_case cases[] = {
      {"0", 0},
      {"12", 12},
      {"999999999", 999999999},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"1000000000", std::nullopt},
      {"12 ", std::nullopt},
      {"0x1", std::nullopt},
  };
  for (const answer_case& c : cases) {
    EXPECT_EQ(parse_due_count(c.line), c.count) << c.line;
  }
}

TEST_F(channel_test, TheChannelLivesInTheRuntimeFolderWhenItIsUsable) {
  const std::string uid = std::to_string(::getuid());
  EXPECT_EQ(single_instance_name().toStdString(), dir.file("run/mnemarapad-") + uid);

  // A folder name of 120 characters makes the path too long for a Unix socket address.
  const std::string too_long = dir.file(std::string(120, 'r'));
  std::filesystem::create_directories(too_long);
  // An unset (empty) runtime folder, a missing one and one with too long a path all fall back to
  // the temp folder.
  for (const std::string& runtime : {std::string(), dir.file("missing"), too_long}) {
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    EXPECT_EQ(single_instance_name(),
              QDir::tempPath() + "/mnemarapad-" + QString::fromStdString(uid))
        << runtime;
  }
}

}  // namespace
}  // namespace mnemara
