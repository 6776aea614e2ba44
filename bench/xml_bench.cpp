// load_xml of the 1,000,000-element database exported as elements.xml,
// against expat parsing the same file with callbacks that do nothing, in the
// same run. The binary ends with the ratio and its limit.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/generated_database.h"
#include "bench/ratio_report.h"
#include "core/xml_file.h"

namespace mnemara::bench {
namespace {

constexpr int repetitions = 7;

// Both sides read through a buffer of the size of load_xml's window.
constexpr std::size_t read_size = std::size_t{1} << 20;

// The shared database written once by write_xml beside its elements.bin, so
// that the file is what an export of a real database looks like.
const std::string& xml_path() {
  static const std::string path = [] {
    const auto& database = shared_database();
    load_or_die(database.bin_path());
    const std::string written = database.dir() + "elements.xml";
    if (write_xml(written) != 0) {
      std::fprintf(stderr, "xml_bench: cannot write %s\n", written.c_str());
      std::exit(2);
    }
    empty_database();
    return written;
  }();
  return path;
}

void load_xml_whole_file(benchmark::State& state) {
  const std::string& path = xml_path();
  for (auto _ : state) {
    state.PauseTiming();
    empty_database();
    state.ResumeTiming();
    if (load_xml(path) != 0) state.SkipWithError("load_xml failed");
  }
  empty_database();
}
BENCHMARK(load_xml_whole_file)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->Unit(benchmark::kMillisecond);

void XMLCALL ignore_start(void*, const XML_Char*, const XML_Char**) {}
void XMLCALL ignore_end(void*, const XML_Char*) {}
void XMLCALL ignore_text(void*, const XML_Char*, int) {}
void XMLCALL ignore_cdata(void*) {}

struct parser_deleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};
struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// A SAX parse of the whole file that keeps nothing: the floor for any
// reader that understands the file.
bool expat_parse(const std::string& path) {
  std::unique_ptr<std::remove_pointer_t<XML_Parser>, parser_deleter> parser(
      XML_ParserCreate(nullptr));
  std::unique_ptr<std::FILE, file_closer> file(std::fopen(path.c_str(), "rb"));
  if (!parser || !file) return false;
  XML_SetElementHandler(parser.get(), ignore_start, ignore_end);
  XML_SetCharacterDataHandler(parser.get(), ignore_text);
  XML_SetCdataSectionHandler(parser.get(), ignore_cdata, ignore_cdata);
  for (;;) {
    void* buffer = XML_GetBuffer(parser.get(), static_cast<int>(read_size));
    if (!buffer) return false;
    const std::size_t got = std::fread(buffer, 1, read_size, file.get());
    const bool last = got < read_size;
    if (XML_ParseBuffer(parser.get(), static_cast<int>(got), last) != XML_STATUS_OK) return false;
    if (last) return true;
  }
}

void expat_parse_whole_file(benchmark::State& state) {
  const std::string& path = xml_path();
  expat_parse(path);  // the page cache holds the file for both sides
  for (auto _ : state) {
    if (!expat_parse(path)) state.SkipWithError("expat rejected the file");
  }
}
BENCHMARK(expat_parse_whole_file)
    ->Iterations(1)
    ->Repetitions(repetitions)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace mnemara::bench

int main(int argc, char** argv) {
  using namespace mnemara::bench;
  if (!initialize_benchmarks(argc, argv)) return 1;
  std::printf("database: %u elements, elements.xml %llu bytes\n", database_shape{}.elements,
              static_cast<unsigned long long>(std::filesystem::file_size(xml_path())));
  fastest_run_reporter reporter;
  run_benchmarks(reporter);
  print_ratio_table({time_ratio(reporter, "load_xml / expat SAX, no-op callbacks",
                                "load_xml_whole_file", "expat_parse_whole_file", 1.0)});
  return 0;
}
