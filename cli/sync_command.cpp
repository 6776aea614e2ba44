#include "cli/sync_command.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string_view>

#include "calendar/calendar.h"
#include "cli/default_paths.h"
#include "cli/diagnostics.h"
#include "core/database.h"
#include "core/lifecycle.h"
#include "core/sync_account.h"
#include "platform/ui_language.h"
#include "predict/prediction.h"
#include "settings/sync_settings.h"
#include "sync/server_address.h"
#include "sync/sync_engine.h"
#include "sync/sync_result_text.h"
#include "sync/transport.h"

namespace mnemara::cli {
namespace {

constexpr const char* usage =
    "usage: mnemara sync auto|import|export|import-overwrite|export-overwrite\n"
    "                    [--data DIR] [--server HOST[:PORT]] [--account NAME] [--yes]\n"
    "  what is not given comes from the settings; the account's key is read from\n"
    "  MNEMARA_SYNC_KEY, else the settings (for their account), else asked for on the terminal;\n"
    "  --yes lets an import or export replace another database without asking\n";

constexpr const char* key_variable = "MNEMARA_SYNC_KEY";

struct sync_options {
  sync_command command = sync_command::autosync;
  int first_mode = SYNC_AUTO;
  std::string data_dir;
  std::string server;  // empty: the default server
  std::string account;
  std::string stored_key;  // the settings' key, when the account is theirs
  bool yes = false;
};

struct command_word {
  std::string_view word;
  sync_command command;
  int first_mode;
};

constexpr command_word command_words[] = {
    {"auto", sync_command::autosync, SYNC_AUTO},
    {"import", sync_command::import_database, SYNC_IMPORT},
    {"export", sync_command::export_database, SYNC_EXPORT},
    {"import-overwrite", sync_command::import_database, SYNC_IMPORT_OVERWRITE},
    {"export-overwrite", sync_command::export_database, SYNC_EXPORT_OVERWRITE},
};

bool set_command(std::string_view word, sync_options& options) {
  for (const command_word& known : command_words) {
    if (known.word != word) continue;
    options.command = known.command;
    options.first_mode = known.first_mode;
    return true;
  }
  return false;
}

std::string* value_of_option(std::string_view option, sync_options& options) {
  if (option == "--data") return &options.data_dir;
  if (option == "--server") return &options.server;
  if (option == "--account") return &options.account;
  return nullptr;
}

std::optional<sync_options> parse_options(const std::vector<std::string>& args) {
  sync_options options;
  if (args.empty() || !set_command(args[0], options)) return std::nullopt;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--yes") {
      options.yes = true;
      continue;
    }
    std::string* value = value_of_option(args[i], options);
    if (!value || i + 1 == args.size()) return std::nullopt;
    *value = args[++i];
  }
  return options;
}

// Whatever the command line leaves out comes from the settings. Their key
// belongs to their account only.
void fill_defaults(sync_options& options) {
  const std::optional<sync_settings> stored = load_sync_settings();
  if (!stored) {
    if (options.data_dir.empty()) options.data_dir = default_data_directory();
    return;
  }
  if (options.data_dir.empty()) options.data_dir = stored->data_dir;
  if (options.server.empty()) options.server = stored->server;
  if (options.account.empty()) options.account = stored->account_name;
  if (options.account == stored->account_name) options.stored_key = stored->account_key;
}

const char* localized(bilingual_text text) { return platform::ui_text(text.english, text.polish); }

template <typename... Args>
std::string formatted(const char* format, Args... args) {
  const int size = std::snprintf(nullptr, 0, format, args...);
  if (size <= 0) return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  std::snprintf(text.data(), text.size() + 1, format, args...);
  return text;
}

// A terminal's line ends.
std::string with_line_feeds(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// Echo stays off only while the key is typed, also when a signal ends the
// program then.
struct saved_echo {
  int fd = -1;
  termios mode{};
};
saved_echo echo_to_restore;

extern "C" void restore_echo_and_reraise(int signal_number) {
  ::tcsetattr(echo_to_restore.fd, TCSAFLUSH, &echo_to_restore.mode);
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

constexpr int echo_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

class echo_off {
 public:
  explicit echo_off(int fd) {
    termios mode{};
    if (::tcgetattr(fd, &mode) != 0) return;
    echo_to_restore = {fd, mode};
    struct sigaction restore {};
    restore.sa_handler = restore_echo_and_reraise;
    for (std::size_t i = 0; i < std::size(echo_signals); ++i)
      ::sigaction(echo_signals[i], &restore, &previous_[i]);
    active_ = true;
    mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(fd, TCSAFLUSH, &mode);
  }
  ~echo_off() {
    if (!active_) return;
    ::tcsetattr(echo_to_restore.fd, TCSAFLUSH, &echo_to_restore.mode);
    for (std::size_t i = 0; i < std::size(echo_signals); ++i)
      ::sigaction(echo_signals[i], &previous_[i], nullptr);
  }
  echo_off(const echo_off&) = delete;
  echo_off& operator=(const echo_off&) = delete;

 private:
  bool active_ = false;
  struct sigaction previous_[std::size(echo_signals)]{};
};

// The user's terminal, used only when standard input is one as well, so
// that a script or a pipe never waits for an answer.
class terminal {
 public:
  terminal() {
    if (::isatty(STDIN_FILENO)) fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~terminal() {
    if (fd_ >= 0) ::close(fd_);
  }
  terminal(const terminal&) = delete;
  terminal& operator=(const terminal&) = delete;

  bool available() const { return fd_ >= 0; }

  void write(std::string_view text) const {
    while (!text.empty()) {
      const ssize_t written = ::write(fd_, text.data(), text.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;
      text.remove_prefix(static_cast<std::size_t>(written));
    }
  }

  // One line without its end; what was typed before end of input otherwise.
  std::string read_line() const {
    constexpr std::size_t longest = 1024;
    std::string line;
    char c;
    for (;;) {
      const ssize_t got = ::read(fd_, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0 || c == '\n') break;
      if (c != '\r' && line.size() < longest) line += c;
    }
    return line;
  }

  std::string read_secret() const {
    std::string secret;
    {
      const echo_off quiet(fd_);
      secret = read_line();
    }
    write("\n");
    return secret;
  }

 private:
  int fd_ = -1;
};

// The key from the environment, else the settings, else typed at the
// terminal; none when none can give one.
std::optional<std::string> account_key(const sync_options& options, const terminal& tty) {
  if (const char* key = std::getenv(key_variable)) return std::string(key);
  if (!options.stored_key.empty()) return options.stored_key;
  if (!tty.available()) return std::nullopt;
  tty.write(formatted(platform::ui_text("Sync key for %s: ", "Klucz synchronizacji dla %s: "),
                      options.account.c_str()));
  return tty.read_secret();
}

bool is_yes(std::string answer) {
  std::erase_if(answer, [](unsigned char c) { return std::isspace(c); });
  std::transform(answer.begin(), answer.end(), answer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return answer == "y" || answer == "yes" || answer == "t" || answer == "tak";
}

// The caption and the question, with the start dates of both databases.
std::string another_database_text(sync_command command, int result) {
  // The result is minus the server database's start time.
  const auto server_start = static_cast<time_value>(0u - static_cast<std::uint32_t>(result));
  const std::string server_date = time_text(server_start);
  const std::string local_date = time_text(static_cast<time_value>(db.time_of_start));
  const std::string question = formatted(localized(another_database_question(command)),
                                         server_date.c_str(), local_date.c_str());
  return with_line_feeds(std::string(localized(another_database_caption)) + "\n" + question);
}

// Yes from --yes or from the user at the terminal; anything else is No.
bool agrees_to_overwrite(const sync_options& options, const terminal& tty, int result) {
  if (options.yes) return true;
  const std::string question = another_database_text(options.command, result);
  if (!tty.available()) {
    std::cerr << question << '\n'
              << platform::ui_text("(no terminal to answer: run again with --yes to overwrite)",
                                   "(brak terminala do odpowiedzi: aby nadpisać, uruchom ponownie "
                                   "z --yes)")
              << '\n';
    return false;
  }
  tty.write(question + platform::ui_text(" [y/N] ", " [t/N] "));
  return is_yes(tty.read_line());
}

void report(sync_command command, int result) {
  if (const auto message = sync_result_message(command, result)) {
    std::cout << localized(*message) << '\n';
    return;
  }
  // No message of its own, yet a command-line user wants a line.
  std::cout << formatted(platform::ui_text("Sync ended with result %d.",
                                           "Synchronizacja zakończona z wynikiem %d."),
                         result)
            << '\n';
}

// Runs the command, asking before another database is replaced; the final
// result.
int run_with_question(const sync_options& options, const terminal& tty) {
  int result = netsync_run(options.first_mode, sync_upload_tag);
  while (result < 0 && options.command != sync_command::autosync) {
    if (!agrees_to_overwrite(options, tty, result)) {
      std::cout << localized(sync_cancelled_message(options.command)) << '\n';
      return result;
    }
    result = netsync_run(overwrite_mode(options.command), sync_upload_tag);
  }
  report(options.command, result);
  return result;
}

int exit_code_of(int result) {
  const bool done = result == SYNC_OK || result == SYNC_ALREADY_SYNCED ||
                    result == SYNC_DOWNLOADED || result == SYNC_UPLOADED;
  return done ? 0 : 1;
}

int sync_database(const sync_options& options, const terminal& tty) {
  const diagnostics log("cannot open " + options.data_dir);
  if (lu_init(options.data_dir.c_str()) & lu_not_accessible) {
    std::cerr << "mnemara: cannot open the data directory " << options.data_dir << '\n';
    return 2;
  }
  lu_nn_init();
  const int result = run_with_question(options, tty);
  net_close();
  if (lu_deinit(0) != 0) {
    std::cerr << "mnemara: cannot save the database in " << options.data_dir << '\n';
    return 1;
  }
  return exit_code_of(result);
}

}  // namespace

int run_sync(const std::vector<std::string>& args) {
  std::optional<sync_options> options = parse_options(args);
  if (!options) {
    std::cerr << usage;
    return 2;
  }
  fill_defaults(*options);
  if (!set_sync_server(options->server)) {
    std::cerr << "mnemara sync: malformed server address \"" << options->server << "\"\n";
    return 2;
  }
  if (options->account.empty()) {
    std::cerr << "mnemara sync: no account name: give --account NAME or set it in the settings\n"
              << usage;
    return 2;
  }
  const terminal tty;
  std::optional<std::string> key = account_key(*options, tty);
  if (!key) {
    std::cerr << "mnemara sync: no sync key: set " << key_variable << " or run in a terminal\n";
    return 1;
  }
  set_sync_account(options->account, *key);
  std::fill(key->begin(), key->end(), '\0');
  return sync_database(*options, tty);
}

}  // namespace mnemara::cli
