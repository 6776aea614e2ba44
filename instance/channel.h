// The per-user channel of the running mnemarapad: a local socket that takes
// one short request line per connection. "raise\n" asks it to raise its
// window; "due\n" asks for today's due count, answered as a decimal line (or
// not at all while it has no database open). The client side here needs no
// event loop, so the today item can ask from its timer and its --print line.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace mnemara {

inline constexpr std::string_view raise_request = "raise\n";
inline constexpr std::string_view due_request = "due\n";
// Longest request or answer line, '\n' included; longer input is refused.
inline constexpr int max_channel_line = 32;

// The channel's socket path for the current user: in $XDG_RUNTIME_DIR when
// it is usable (only the user can reach it), else in the temporary folder.
QString single_instance_name();

struct instance_reply {
  // Something of ours listens on the channel. Also true when it is there but
  // too busy to take the connection: only a refused connection or a missing
  // socket mean that no copy runs.
  bool running = false;
  // The answer line without its '\n'; none when it closed without one or
  // the timeout passed first.
  std::optional<std::string> answer;
};

// Sends one request line to the running copy and, when want_answer, waits
// for its answer line; the whole exchange stays within timeout_ms.
instance_reply ask_running_instance(std::string_view request, bool want_answer, int timeout_ms);

// Asks a running mnemarapad for today's due count; none when nothing
// answers within the timeout (no copy runs, or a stale lockfile).
std::optional<int> ask_running_due_count(int timeout_ms = 300);

// A due-count answer line: 1 to 9 decimal digits, nothing else.
std::optional<int> parse_due_count(std::string_view line);

}  // namespace mnemara
