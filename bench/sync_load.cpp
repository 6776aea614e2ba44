// Load test of the sync server: N devices (50 by default) at once, each with
// its own account and a database of M elements (2,000), against a real
// mnemara-syncd on 127.0.0.1. Every device runs the real client library in a
// process of its own: a full upload, an autosync that finds nothing to do,
// an upload of 100 reviews, and a download of the whole database into an
// empty one, which must hold exactly that account's elements. Prints syncs
// per second, the median and 99th percentile of a sync's time per kind, and
// the server's peak memory; exits non-zero when any sync fails or any
// account's data comes back wrong. Bounded: gives up after two minutes.
//
// With --db CONNINFO the accounts live in that (empty) PostgreSQL database,
// and --servers S servers share it, the devices spread over them in turn;
// it then also prints the CPU that PostgreSQL spent.
//
//   sync_load [--devices N] [--elements M] [--servers S] [--db CONNINFO]
//   scripts/with-postgres sh -c 'sync_load --servers 3 --db "$MNEMARA_TEST_POSTGRES"'
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/category_tree.h"
#include "core/data_dir.h"
#include "core/database.h"
#include "core/element_list.h"
#include "core/queue.h"
#include "predict/prediction.h"
#include "sync/server_address.h"
#include "sync/sync_engine.h"
#include "sync/transport.h"

namespace {

using namespace mnemara;
using steady = std::chrono::steady_clock;

constexpr auto time_limit = std::chrono::seconds(120);
constexpr int queue_entries = 20;
constexpr int reviews = 100;

struct settings {
  int devices = 50;
  int elements = 2000;
  int servers = 1;
  std::string db;  // none: an SQLite file of its own
};

std::string temporary_directory() {
  char pattern[] = "/tmp/mnemara-sync-load-XXXXXX";
  const char* made = ::mkdtemp(pattern);
  if (!made) {
    std::perror("mkdtemp");
    std::exit(1);
  }
  return std::string(made) + "/";
}

int run_to_end(const std::vector<std::string>& args, const std::string& input) {
  int in[2];
  if (::pipe(in) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::close(in[1]);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  [[maybe_unused]] const ssize_t written = ::write(in[1], input.data(), input.size());
  ::close(in[1]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct server_process {
  pid_t pid = -1;
  std::uint16_t port = 0;
};

server_process start_server(const std::string& db_path, const std::string& log_path) {
  int out[2];
  if (::pipe(out) != 0) std::exit(1);
  server_process server;
  server.pid = ::fork();
  if (server.pid == 0) {
    ::dup2(out[1], 1);
    const int log = ::open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(log, 2);
    ::close(out[0]);
    // Beside the log: never in the home folder of whoever runs the test.
    const std::string log_key = log_path + ".key";
    ::execl(MNEMARA_SYNCD, MNEMARA_SYNCD, "serve", "--db", db_path.c_str(), "--listen", "127.0.0.1",
            "--port", "0", "--max-per-address", "1000", "--max-connections", "1000",
            "--max-unauthenticated", "1000", "--log-key", log_key.c_str(),
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string line;
  char c;
  while (line.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) line += c;
  ::close(out[0]);
  const std::string prefix = "listening on 127.0.0.1:";
  if (line.rfind(prefix, 0) != 0) {
    std::fprintf(stderr, "sync_load: the server did not start: %s\n", line.c_str());
    std::exit(1);
  }
  server.port = static_cast<std::uint16_t>(std::stoi(line.substr(prefix.size())));
  return server;
}

long peak_memory_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return 0;
}

struct process_stat {
  std::string name;
  pid_t parent = 0;
  long ticks = 0;           // user and system
  long children_ticks = 0;  // of its children that it has waited for
};

process_stat stat_of(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  process_stat p;
  const std::size_t open = text.find('('), close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return p;
  p.name = text.substr(open + 1, close - open - 1);
  // The fields after the command name, which ends with the last ')'.
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 17 && fields >> field; ++i) {
    const long value = std::strtol(field.c_str(), nullptr, 10);
    if (i == 4) p.parent = static_cast<pid_t>(value);
    if (i == 14 || i == 15) p.ticks += value;
    if (i == 16 || i == 17) p.children_ticks += value;
  }
  return p;
}

double seconds_of(long ticks) {
  return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// CPU seconds the process has used so far (user and system).
double cpu_seconds(pid_t pid) { return seconds_of(stat_of(pid).ticks); }

// CPU seconds every PostgreSQL process of the machine has used so far: the
// live ones and, through their postmaster, the backends that have ended.
double postgres_cpu_seconds() {
  long ticks = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const process_stat p = stat_of(std::stoi(name));
    if (p.name != "postgres") continue;
    ticks += p.ticks;
    if (stat_of(p.parent).name != "postgres") ticks += p.children_ticks;
  }
  return seconds_of(ticks);
}

// Busy and total time of every processor so far, in ticks.
std::pair<long, long> machine_ticks() {
  std::ifstream stat("/proc/stat");
  std::string cpu;
  stat >> cpu;
  long total = 0, idle = 0;
  long value = 0;
  for (int i = 0; i < 8 && stat >> value; ++i) {
    total += value;
    if (i == 3 || i == 4) idle += value;  // idle, iowait
  }
  return {total - idle, total};
}

// --- One device, in a process of its own -------------------------------

std::string account_name(int device) { return "load" + std::to_string(device); }
std::string account_key(int device) { return "key" + std::to_string(device); }
std::string text_prefix(int device) { return "account " + std::to_string(device) + " "; }

void build_database(int device, int elements) {
  create_root_category();
  add_category("cat " + std::to_string(device), 0);
  const std::string prefix = text_prefix(device);
  for (int j = 0; j < elements; ++j) {
    auto* e = new element{};
    e->id = static_cast<std::uint32_t>(1'500'000'000 + j);
    e->q = prefix + "question " + std::to_string(j) + " of the load test's generated database";
    e->a = prefix + "answer " + std::to_string(j);
    e->tm_t_rpt = static_cast<std::uint16_t>(j % 300);
    e->stm_t_rpt = e->tm_t_rpt;
    e->ivl = static_cast<std::uint16_t>(1 + j % 40);
    e->rp = static_cast<std::uint16_t>(j % 7);
    e->gr = static_cast<std::uint16_t>(j % 6);
    e->ctgr = static_cast<std::uint16_t>(j % 2);
    insert_element(e);
    ++db.element_count;
  }
  for (int j = 0; j < queue_entries; ++j)
    queue_add(prefix + "new item " + std::to_string(j), "its answer", 1);
  db.time_of_start = static_cast<std::uint32_t>(time_now() - 86400 * (100 + device));
  db.last_modified = static_cast<std::uint32_t>(time_now() - 60);
}

void review_some() {
  int done = 0;
  for (element* e = db.element_list; e && done < reviews; e = e->next, ++done) {
    e->rp = static_cast<std::uint16_t>(e->rp + 1);
    e->gr = 5;
  }
  mark_modified();
}

void become_a_new_installation() {
  net_close();
  erase_memory_after_ll();
  free_queue();
  free_categories();
  create_root_category();
  db.time_of_start = static_cast<std::uint32_t>(time_now());
  db.last_modified = 0;
}

bool holds_only_its_own_data(int device, int elements) {
  const std::string prefix = text_prefix(device);
  int count = 0;
  for (const element* e = db.element_list; e; e = e->next, ++count)
    if (e->q.view().rfind(prefix, 0) != 0) return false;
  int queued = 0;
  for (const queue_entry* q = db.queue_list; q; q = q->next, ++queued)
    if (q->q.view().rfind(prefix, 0) != 0) return false;
  return count == elements && queued == queue_entries && category_count() == 2 &&
         db.category_table[1]->name == "cat " + std::to_string(device);
}

int run_device(int device, const settings& s, std::uint16_t port, int go, int report) {
  // Nothing is written there; it only keeps the engine off the current
  // directory's files.
  const std::string data_dir = temporary_directory();
  set_data_dir(data_dir.c_str());
  build_database(device, s.elements);
  lu_nn_init();
  const sync_request request{.account = {account_name(device), account_key(device)},
                             .server = *parse_server_address("127.0.0.1:" + std::to_string(port)),
                             .wait = {}};
  char byte;
  if (::read(go, &byte, 1) != 1) return 1;

  std::string lines;
  bool all_as_expected = true;
  const auto timed = [&](const char* kind, int expected) {
    const auto start = steady::now();
    const int result = netsync_run(request, SYNC_AUTO, sync_upload_tag);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(steady::now() - start).count();
    lines += std::string(kind) + " " + std::to_string(result == expected) + " " +
             std::to_string(micros) + "\n";
    all_as_expected = all_as_expected && result == expected;
  };
  timed("full-upload", SYNC_UPLOADED);
  timed("in-sync", SYNC_ALREADY_SYNCED);
  review_some();
  timed("partial-upload", SYNC_UPLOADED);
  become_a_new_installation();
  timed("full-download", SYNC_DOWNLOADED);
  const bool own_data = holds_only_its_own_data(device, s.elements);
  lines += std::string("content ") + (own_data ? "1" : "0") + " 0\n";
  [[maybe_unused]] const ssize_t written = ::write(report, lines.data(), lines.size());
  net_close();
  std::filesystem::remove_all(data_dir);
  return all_as_expected && own_data ? 0 : 1;
}

// --- The parent ---------------------------------------------------------

struct results {
  std::map<std::string, std::vector<long>> micros;  // per kind of sync
  int failed_syncs = 0;
  int wrong_contents = 0;
  int syncs = 0;
};

void take_report(const std::string& text, results& r) {
  std::istringstream lines(text);
  std::string kind;
  int ok = 0;
  long micros = 0;
  while (lines >> kind >> ok >> micros) {
    if (kind == "content") {
      r.wrong_contents += ok ? 0 : 1;
      continue;
    }
    ++r.syncs;
    r.failed_syncs += ok ? 0 : 1;
    r.micros[kind].push_back(micros);
  }
}

long percentile(std::vector<long> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(at, v.size() - 1)];
}

settings parse_settings(int argc, char** argv) {
  settings s;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--devices") == 0) s.devices = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--elements") == 0) s.elements = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--servers") == 0) s.servers = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--db") == 0) s.db = argv[i + 1];
  }
  return s;
}

// Waits for every device; false when the time limit ran out first.
bool wait_for_devices(std::vector<pid_t>& pids, steady::time_point deadline) {
  std::size_t left = pids.size();
  while (left > 0) {
    if (steady::now() > deadline) {
      for (pid_t pid : pids)
        if (pid > 0) ::kill(pid, SIGKILL);
      return false;
    }
    int status = 0;
    const pid_t done = ::waitpid(-1, &status, WNOHANG);
    if (done <= 0) {
      ::usleep(1000);
      continue;
    }
    for (pid_t& pid : pids)
      if (pid == done) pid = -1;
    --left;
  }
  return true;
}

// Of the children waited for so far.
double children_cpu_seconds() {
  rusage children{};
  ::getrusage(RUSAGE_CHILDREN, &children);
  return static_cast<double>(children.ru_utime.tv_sec + children.ru_stime.tv_sec) +
         static_cast<double>(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
}

struct server_figures {
  long idle_memory = 0;
  long peak_memory = 0;
  double cpu = 0;
};

void print_results(const settings& s, const results& r, double seconds,
                   const std::vector<server_figures>& servers) {
  std::printf("%d devices x %d elements on %d server%s (%s), %d syncs in %.2f s: %.1f syncs/s\n",
              s.devices, s.elements, s.servers, s.servers == 1 ? "" : "s",
              s.db.empty() ? "SQLite" : "PostgreSQL", r.syncs, seconds, r.syncs / seconds);
  for (const auto& [kind, micros] : r.micros)
    std::printf("  %-15s p50 %7.1f ms  p99 %7.1f ms  (%zu)\n", kind.c_str(),
                percentile(micros, 0.5) / 1000.0, percentile(micros, 0.99) / 1000.0, micros.size());
  std::vector<long> all;
  for (const auto& [kind, micros] : r.micros) all.insert(all.end(), micros.begin(), micros.end());
  std::printf("  %-15s p50 %7.1f ms  p99 %7.1f ms\n", "any sync", percentile(all, 0.5) / 1000.0,
              percentile(all, 0.99) / 1000.0);
  for (std::size_t i = 0; i < servers.size(); ++i)
    std::printf("server %zu peak memory: %.1f MiB (%.1f MiB before the load); CPU: %.2f s\n", i + 1,
                servers[i].peak_memory / 1024.0, servers[i].idle_memory / 1024.0, servers[i].cpu);
}

}  // namespace

int main(int argc, char** argv) {
  const settings s = parse_settings(argc, argv);
  const std::string dir = temporary_directory();
  const std::string db = s.db.empty() ? dir + "accounts.sqlite" : s.db;
  for (int d = 0; d < s.devices; ++d) {
    if (run_to_end({MNEMARA_SYNCD, "account", "add", account_name(d), "--db", db},
                   account_key(d) + "\n") != 0) {
      std::fprintf(stderr, "sync_load: cannot add account %d (is the database empty?)\n", d);
      return 1;
    }
  }
  std::vector<server_process> servers;
  std::vector<server_figures> figures(static_cast<std::size_t>(s.servers));
  for (int i = 0; i < s.servers; ++i) {
    servers.push_back(start_server(db, dir + "server" + std::to_string(i + 1) + ".log"));
    figures[static_cast<std::size_t>(i)].idle_memory = peak_memory_kib(servers.back().pid);
  }

  int go[2], report[2];
  if (::pipe(go) != 0 || ::pipe(report) != 0) return 1;
  std::vector<pid_t> pids;
  for (int d = 0; d < s.devices; ++d) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(go[1]);
      ::close(report[0]);
      const std::uint16_t port = servers[static_cast<std::size_t>(d % s.servers)].port;
      ::_exit(run_device(d, s, port, go[0], report[1]));
    }
    pids.push_back(pid);
  }
  ::close(go[0]);
  ::close(report[1]);
  ::fcntl(report[0], F_SETFL, O_NONBLOCK);

  const double postgres_cpu_before = s.db.empty() ? 0 : postgres_cpu_seconds();
  const auto machine_before = machine_ticks();
  const double children_cpu_before = children_cpu_seconds();
  const auto start = steady::now();
  const std::string go_bytes(static_cast<std::size_t>(s.devices), 'g');
  [[maybe_unused]] const ssize_t written = ::write(go[1], go_bytes.data(), go_bytes.size());
  const bool finished = wait_for_devices(pids, start + time_limit);
  const double seconds = std::chrono::duration<double>(steady::now() - start).count();
  const auto machine_after = machine_ticks();
  const double postgres_cpu = s.db.empty() ? 0 : postgres_cpu_seconds() - postgres_cpu_before;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    figures[i].peak_memory = peak_memory_kib(servers[i].pid);
    figures[i].cpu = cpu_seconds(servers[i].pid);
    ::kill(servers[i].pid, SIGTERM);
    ::waitpid(servers[i].pid, nullptr, 0);
  }

  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  results r;
  take_report(text, r);
  print_results(s, r, seconds, figures);
  // Where the time goes: a machine that is busy throughout is bound by its
  // processors, and then the CPU of each party says who takes them.
  double servers_cpu = 0;
  for (const server_figures& f : figures) servers_cpu += f.cpu;
  const double children_cpu = children_cpu_seconds() - children_cpu_before;
  const double busy =
      static_cast<double>(machine_after.first - machine_before.first) /
      static_cast<double>(std::max(1L, machine_after.second - machine_before.second));
  std::printf(
      "CPU during the run: machine %.0f%% busy (%ld processors); servers %.2f s, devices "
      "%.2f s",
      100 * busy, ::sysconf(_SC_NPROCESSORS_ONLN), servers_cpu, children_cpu - servers_cpu);
  if (!s.db.empty()) std::printf(", PostgreSQL %.2f s", postgres_cpu);
  std::printf("\n");
  const int expected_syncs = 4 * s.devices;
  const bool good =
      finished && r.failed_syncs == 0 && r.wrong_contents == 0 && r.syncs == expected_syncs;
  if (!good)
    std::printf(
        "FAILED: %s%d failed syncs, %d accounts with wrong data, %d of %d syncs reported"
        " (server logs: %sserver*.log)\n",
        finished ? "" : "time limit reached; ", r.failed_syncs, r.wrong_contents, r.syncs,
        expected_syncs, dir.c_str());
  if (good) std::filesystem::remove_all(dir);
  return good ? 0 : 1;
}
