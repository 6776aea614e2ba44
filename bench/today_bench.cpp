// The today item's count on a 1,000,000-element elements.bin with 1,000
// elements due, against reading the file up to the end of the last due
// element. The binary ends with a table of the ratio and its limit.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/ratio_report.h"
#include "calendar/calendar.h"
#include "platform/clock.h"
#include "today/review_state.h"

namespace mnemara::bench {
namespace {

constexpr std::uint32_t element_count = 1'000'000;
constexpr std::uint32_t due_count = 1'000;
constexpr int repetitions = 15;
// 2022-02-23 11:06 UTC; the database started 4,000 days before.
constexpr std::int64_t fixed_now = 1'645'614'360;
constexpr std::uint32_t time_of_start = fixed_now - 4'000 * 86'400;

void put_u16(std::string& out, std::uint16_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8);
}

void put_u32(std::string& out, std::uint32_t value) {
  put_u16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put_u16(out, static_cast<std::uint16_t>(value >> 16));
}

void put_text(std::string& out, std::size_t length, char fill) {
  put_u16(out, static_cast<std::uint16_t>(length));
  out.append(length, fill);
}

// The element layout, written independently of the code under test.
void put_element(std::string& out, std::uint16_t day, std::mt19937& random) {
  std::uniform_int_distribution<std::size_t> text_length(10, 60);
  put_u16(out, day);
  put_u16(out, day);
  put_u16(out, 0);
  put_u32(out, time_of_start);
  put_text(out, text_length(random), 'q');
  put_text(out, text_length(random), 'a');
  for (int i = 0; i < 5; ++i) put_u16(out, 1);
  put_u32(out, 0);
  put_u32(out, 0);
}

// elements.bin in a fresh temporary directory: the due elements' days spread
// over the 30 days up to today, the others' over the 2,000 days after it.
class today_database {
 public:
  today_database() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "mnemara-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    dir_ = pattern + "/";
    write(day_number(static_cast<time_value>(time_of_start), 0));
  }
  ~today_database() { std::filesystem::remove_all(dir_); }

  const std::string& dir() const { return dir_; }
  std::size_t due_bytes() const { return due_bytes_; }
  std::uint16_t today() const { return today_; }

 private:
  void write(std::uint16_t today) {
    today_ = today;
    std::mt19937 random(20'240'601);
    std::string bytes;
    put_u16(bytes, 12);
    put_u32(bytes, time_of_start);
    put_u16(bytes, 1);
    put_u16(bytes, 0);
    put_text(bytes, 4, 'r');
    bytes.append(16, '\0');
    for (int i = 0; i < 4; ++i) put_text(bytes, 0, ' ');
    for (std::uint32_t i = 0; i < element_count; ++i) {
      const bool due = i < due_count;
      const std::uint32_t offset = due ? (30 - 30 * i / due_count) : 1 + 2'000 * i / element_count;
      put_element(bytes, static_cast<std::uint16_t>(due ? today - offset : today + offset), random);
      if (i + 1 == due_count) due_bytes_ = bytes.size();
    }
    std::FILE* file = std::fopen((dir_ + "elements.bin").c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
  }

  std::string dir_;
  std::size_t due_bytes_ = 0;
  std::uint16_t today_ = 0;
};

const today_database& database() {
  static const today_database shared;
  return shared;
}

void count_due_reviews(benchmark::State& state) {
  const std::string& dir = database().dir();
  for (auto _ : state) benchmark::DoNotOptimize(today::review_state(dir));
}
BENCHMARK(count_due_reviews)->Repetitions(repetitions)->Unit(benchmark::kMicrosecond);

// The floor: open the file, read exactly the bytes up to the end of the last
// due element into a buffer touched beforehand, close it.
void read_up_to_last_due_element(benchmark::State& state) {
  const std::string path = database().dir() + "elements.bin";
  std::vector<char> buffer(database().due_bytes(), 1);
  for (auto _ : state) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    for (ssize_t got = 1; done < buffer.size() && got > 0; done += static_cast<std::size_t>(got)) {
      got = read(fd, buffer.data() + done, buffer.size() - done);
      if (got <= 0) break;
    }
    close(fd);
    benchmark::DoNotOptimize(done);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(read_up_to_last_due_element)->Repetitions(repetitions)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara;
  using namespace mnemara::bench;
  // A rule in TZ, as the other benchmarks fix it: the clock then reads no
  // zone file on each call.
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  platform::set_clock_hook([] { return fixed_now; });
  if (!initialize_benchmarks(argc, argv)) return 1;
  const int due = today::review_state(database().dir());
  std::printf("elements.bin: %u elements, today is day %u, %d due in the first %zu bytes\n",
              element_count, database().today(), due, database().due_bytes());
  if (due != static_cast<int>(due_count)) {
    std::fprintf(stderr, "the count is %d, not %u: nothing to measure\n", due, due_count);
    return 1;
  }
  fastest_run_reporter reporter;
  run_benchmarks(reporter);
  print_ratio_table({time_ratio(reporter, "count 1,000 due / read up to them", "count_due_reviews",
                                "read_up_to_last_due_element", 2.0, {1e6, "us"})});
  return 0;
}
