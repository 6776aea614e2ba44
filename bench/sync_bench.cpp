// Performance of the sync's two heavy paths, each against the floor of its
// own work measured in the same run: the autosync summary of the 1,000,000-
// element database, and a download of 100,000 elements through a socket
// pair, staged and applied. The binary ends with a table of the ratios.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/generated_database.h"
#include "bench/ratio_report.h"
#include "core/category_tree.h"
#include "core/database.h"
#include "sync/chunk_writer.h"
#include "sync/id_lookup.h"
#include "sync/messages_summary.h"
#include "sync/messages_wire.h"
#include "sync/queue_index.h"
#include "sync/staging.h"
#include "sync/sync_transfer.h"

namespace mnemara::bench {
namespace {

// Each benchmark runs seven repetitions of one iteration, and the reporter keeps the fastest.
constexpr int repetitions = 7;
// Sets the size of the generated download source and the count the download must reach.
constexpr std::uint32_t download_elements = 100'000;

[[noreturn]] void die(const char* what) {
  std::fprintf(stderr, "sync_bench: %s\n", what);
  std::exit(2);
}

// The device's end of a socket pair; a thread at the other end either
// plays bytes to it or swallows what it sends.
class socket_pair_peer {
 public:
  // pair[0] goes to the code being measured and pair[1] to the helper thread; failure ends the
  // process through die.
  socket_pair_peer() {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) die("socketpair");
    device_ = pair[0];
    server_ = pair[1];
  }
  // Shutting down the device end makes a swallowing thread's recv return 0, so the join can
  // finish; the descriptors close only after the thread is gone.
  ~socket_pair_peer() {
    ::shutdown(device_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
    ::close(device_);
    ::close(server_);
  }
  socket_pair_peer(const socket_pair_peer&) = delete;
  socket_pair_peer& operator=(const socket_pair_peer&) = delete;

  int device() const { return device_; }

  void play(const std::string& wire) {
    // The lambda holds a reference to wire, so the string must outlive the thread; the caller
    // passes the static shared_download bytes. MSG_NOSIGNAL turns a closed peer into an error
    // instead of SIGPIPE, and any error stops the feed.
    thread_ = std::thread([this, &wire] {
      for (std::size_t at = 0; at < wire.size();) {
        const ssize_t sent = ::send(server_, wire.data() + at, wire.size() - at, MSG_NOSIGNAL);
        if (sent <= 0) return;
        at += static_cast<std::size_t>(sent);
      }
    });
  }

  void swallow() {
    thread_ = std::thread([this] {
      // Static, so the 64 KiB buffer is not on the thread's stack; what lands in it is never read.
      static char sink[1 << 16];
      while (::recv(server_, sink, sizeof sink, 0) > 0) {
      }
    });
  }

 private:
  int device_ = -1;
  int server_ = -1;
  std::thread thread_;
};

// --- The autosync summary of the whole database --------------------------

void autosync_summary(benchmark::State& state) {
  // Loading before the loop and emptying after it keep both out of the timing.
  load_or_die(shared_database().bin_path());
  const std::uint32_t categories = categories_crc();
  for (auto _ : state) {
    // A fresh socket pair and draining thread per iteration; their setup and the destructor's join
    // are timed too.
    socket_pair_peer peer;
    peer.swallow();
    ccw writer;
    // Huffman-only, the same strategy as the floor's deflate.
    ccw_init(writer, peer.device(), Z_HUFFMAN_ONLY);
    write_summary(writer, summary_kind::autosync, categories);
    ccw_deinit(writer);
  }
  empty_database();
}
BENCHMARK(autosync_summary)->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);

std::uint32_t crc_of(const void* bytes, std::size_t n) {
  return static_cast<std::uint32_t>(
      crc32(0, static_cast<const Bytef*>(bytes), static_cast<uInt>(n)));
}

// The same bytes the summary holds, made once outside the measurement.
std::string summary_bytes() {
  std::string bytes;
  // The element count, then per element an id (4 bytes), rp (2) and three crcs (4 each), 18 bytes.
  // Then a 0 and the categories crc. For 1,000,000 elements that is 4 + 18,000,000 + 8 bytes.
  put_u32(bytes, db.element_count);
  for (const element* e = db.element_list; e; e = e->next) {
    put_u32(bytes, e->id);
    put_u16(bytes, e->rp);
    put_u32(bytes, text_crc(e->q));
    put_u32(bytes, text_crc(e->a));
    put_u32(bytes, fields_crc(*e));
  }
  put_u32(bytes, 0);
  put_u32(bytes, categories_crc());
  return bytes;
}

// The floor: crc32 over the same texts and 24 field bytes of every element,
// and one Huffman-only deflate of the finished summary.
void summary_floor(benchmark::State& state) {
  load_or_die(shared_database().bin_path());
  // Built before the loop, so only the crcs and the compression are timed.
  const std::string bytes = summary_bytes();
  // Sized with compressBound so that a single Z_FINISH call can end the stream.
  std::vector<unsigned char> out(compressBound(static_cast<uLong>(bytes.size())));
  for (auto _ : state) {
    std::uint32_t sum = 0;
    for (const element* e = db.element_list; e; e = e->next) {
      // Twelve 16-bit values, 24 bytes: the eight 16-bit fields, then sstick and hstick split into
      // low and high halves.
      const std::uint16_t fields[12] = {e->tm_t_rpt,
                                        e->stm_t_rpt,
                                        e->ctgr,
                                        e->l_ivl,
                                        e->rl_l_ivl,
                                        e->ivl,
                                        e->rp,
                                        e->gr,
                                        static_cast<std::uint16_t>(e->sstick),
                                        static_cast<std::uint16_t>(e->sstick >> 16),
                                        static_cast<std::uint16_t>(e->hstick),
                                        static_cast<std::uint16_t>(e->hstick >> 16)};
      // Summed only to give DoNotOptimize a result that depends on every crc.
      sum += crc_of(e->q.view().data(), e->q.size()) + crc_of(e->a.view().data(), e->a.size()) +
             crc_of(fields, sizeof fields);
    }
    benchmark::DoNotOptimize(sum);
    z_stream zs{};
    // Level 3, 15-bit window, memory level 9, Huffman-only strategy.
    deflateInit2(&zs, 3, Z_DEFLATED, 15, 9, Z_HUFFMAN_ONLY);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    zs.avail_in = static_cast<uInt>(bytes.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    // A deflate that does not end in one call marks the repetition as failed rather than timing a
    // partial stream.
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) state.SkipWithError("deflate");
    deflateEnd(&zs);
    benchmark::DoNotOptimize(out.data());
  }
  empty_database();
}
BENCHMARK(summary_floor)->Iterations(1)->Repetitions(repetitions)->Unit(benchmark::kMillisecond);

// --- A download of 100,000 new elements ----------------------------------

const generated_database& download_source() {
  // Built once, on first use; main reaches it through shared_download before the runs, so
  // generation is never timed.
  static const generated_database database([] {
    database_shape shape;
    shape.elements = download_elements;
    return shape;
  }());
  return database;
}

// Command 1 for every element of the source database, then command 6.
std::string download_commands() {
  // Loads the source into the global database only to read it, and empties it again before
  // returning.
  load_or_die(download_source().bin_path());
  std::string commands;
  std::uint32_t id = 0;
  for (const element* e = db.element_list; e; e = e->next) {
    // Command 1: q length (2) and bytes, a length (2) and bytes, an id (4), eight 16-bit fields,
    // then sstick and hstick (4 each). Ids are renumbered 1, 2, 3 in list order.
    put_u8(commands, 1);
    put_u16(commands, static_cast<std::uint16_t>(e->q.size()));
    commands.append(e->q.view());
    put_u16(commands, static_cast<std::uint16_t>(e->a.size()));
    commands.append(e->a.view());
    put_u32(commands, ++id);
    for (std::uint16_t v :
         {e->tm_t_rpt, e->stm_t_rpt, e->ctgr, e->l_ivl, e->rl_l_ivl, e->ivl, e->rp, e->gr})
      put_u16(commands, v);
    put_u32(commands, e->sstick);
    put_u32(commands, e->hstick);
  }
  // inflate_and_build stops at the first command byte other than 1, which is this one.
  put_u8(commands, 6);
  empty_database();
  return commands;
}

std::string zlib_stream_of(const std::string& bytes) {
  // A level-3 zlib stream written into a buffer of the bound size, then cut to the size compress2
  // reports.
  std::string stream(compressBound(static_cast<uLong>(bytes.size())), '\0');
  uLongf size = static_cast<uLongf>(stream.size());
  if (compress2(reinterpret_cast<Bytef*>(stream.data()), &size,
                reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uLong>(bytes.size()),
                3) != Z_OK)
    die("compress2");
  stream.resize(size);
  return stream;
}

struct download_wire {
  std::size_t commands_size = 0;
  std::string stream;  // the commands' zlib stream
  std::string bytes;   // as chunks, then the weights and no user cases
};

const download_wire& shared_download() {
  static const download_wire wire = [] {
    download_wire w;
    const std::string commands = download_commands();
    w.commands_size = commands.size();
    w.stream = zlib_stream_of(commands);
    // Each chunk carries at most 16384 bytes after its 2-byte length, so a 40,000-byte stream
    // gives chunks of 16384, 16384 and 7232.
    constexpr std::size_t chunk = 16384;
    for (std::size_t at = 0; at < w.stream.size(); at += chunk) {
      const std::size_t n = std::min(chunk, w.stream.size() - at);
      put_u16(w.bytes, static_cast<std::uint16_t>(n));
      w.bytes.append(w.stream, at, n);
    }
    // After the chunks come 160 four-byte weights, all the same.
    for (int i = 0; i < 160; ++i) put_u32(w.bytes, 0x3e000000);  // 0.125f
    put_u32(w.bytes, 0);
    return w;
  }();
  return wire;
}

void start_empty_database() {
  empty_database();
  create_root_category();
  // A root category and 49 more, "category 1" to "category 49".
  for (int i = 1; i < 50; ++i) add_category("category " + std::to_string(i), 0);
}

void download_staged_and_applied(benchmark::State& state) {
  const download_wire& wire = shared_download();
  for (auto _ : state) {
    // Only the database reset is left out of the timing; the socket pair, the feeding thread and
    // the download are timed.
    state.PauseTiming();
    start_empty_database();
    state.ResumeTiming();
    socket_pair_peer peer;
    peer.play(wire.bytes);
    // The id tree and queue index are set up before the download and freed after it, within the
    // timing.
    build_id_tree();
    queue_index_begin(0);
    download_database(peer.device(), {1, 2, 0});
    free_id_tree();
    free_queue_index();
    // A short download marks the repetition as failed, and the reporter then leaves it out of the
    // fastest figure.
    if (db.element_count != download_elements) state.SkipWithError("not every element arrived");
  }
  empty_database();
}
BENCHMARK(download_staged_and_applied)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->Unit(benchmark::kMillisecond);

// Reads a value at p and moves p past it, so successive calls walk the commands in order.
std::uint16_t u16_at(const unsigned char*& p) {
  const std::uint16_t v = get_u16(p);
  p += 2;
  return v;
}

std::uint32_t u32_at(const unsigned char*& p) {
  const std::uint32_t v = get_u32(p);
  p += 4;
  return v;
}

// The floor: inflate the same stream and build the same elements, each with
// its two texts, kept in a vector.
void inflate_and_build(benchmark::State& state) {
  const download_wire& wire = shared_download();
  std::vector<element*> built;
  // Reserved before the loop so that growing the vector is not timed.
  built.reserve(download_elements);
  // Sized to the length recorded when the stream was made, so uncompress fills it exactly.
  std::string commands(wire.commands_size, '\0');
  for (auto _ : state) {
    uLongf size = static_cast<uLongf>(commands.size());
    if (uncompress(reinterpret_cast<Bytef*>(commands.data()), &size,
                   reinterpret_cast<const Bytef*>(wire.stream.data()),
                   static_cast<uLong>(wire.stream.size())) != Z_OK)
      state.SkipWithError("uncompress");
    const auto* p = reinterpret_cast<const unsigned char*>(commands.data());
    // Each pass reads one command byte: 1 starts an element, and 6, the last command, ends the
    // loop.
    while (*p++ == 1) {
      auto* e = new element{};
      const std::uint16_t q = u16_at(p);
      e->q = std::string_view(reinterpret_cast<const char*>(p), q);
      p += q;
      const std::uint16_t a = u16_at(p);
      e->a = std::string_view(reinterpret_cast<const char*>(p), a);
      p += a;
      e->id = u32_at(p);
      e->tm_t_rpt = u16_at(p);
      e->stm_t_rpt = u16_at(p);
      e->ctgr = u16_at(p);
      e->l_ivl = u16_at(p);
      e->rl_l_ivl = u16_at(p);
      e->ivl = u16_at(p);
      e->rp = u16_at(p);
      e->gr = u16_at(p);
      e->sstick = u32_at(p);
      e->hstick = u32_at(p);
      built.push_back(e);
    }
    // Freeing the elements is kept out of the timing, like the database reset on the download
    // side.
    state.PauseTiming();
    for (element* e : built) delete e;
    built.clear();
    state.ResumeTiming();
  }
}
BENCHMARK(inflate_and_build)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara::bench;
  if (!initialize_benchmarks(argc, argv)) return 1;
  // Both shared inputs are built before any benchmark runs, so no timed repetition includes their
  // generation.
  shared_database();
  shared_download();
  fastest_run_reporter reporter;
  run_benchmarks(reporter);
  // The summary may take at most 1.5 times its floor and the download at most twice its floor; a
  // benchmark filtered out on the command line shows "not run".
  print_ratio_table({
      time_ratio(reporter, "autosync summary / crc32 + Huffman-only deflate", "autosync_summary",
                 "summary_floor", 1.5),
      time_ratio(reporter, "download 100k staged + applied / inflate + build",
                 "download_staged_and_applied", "inflate_and_build", 2.0),
  });
  empty_database();
  return 0;
}
