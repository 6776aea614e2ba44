// Bytes of compressed chunk streams for the tests: zlib streams made with the
// writer's parameters, their framing as chunks, and socket pairs that play a
// wire to a reader or collect what a writer sends.
#pragma once

#include <zlib.h>

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace mnemara::testing {

// The zlib stream of the pieces, each piece ended with a sync flush (so it
// decompresses on its own) and the last one finishing the stream.
std::vector<std::string> zlib_pieces(const std::vector<std::string>& data,
                                     int strategy = Z_DEFAULT_STRATEGY);
std::string zlib_stream(const std::string& data, int strategy = Z_DEFAULT_STRATEGY);

// One chunk: its 2-byte length and the bytes.
std::string chunk(const std::string& bytes);
// The stream as chunks of the given sizes, the rest as one last chunk.
std::string chunked(const std::string& stream, const std::vector<std::size_t>& sizes);

struct parsed_wire {
  std::vector<std::size_t> sizes;
  std::string stream;
  bool whole = true;  // false when the last chunk is cut short
};
parsed_wire parse_chunks(const std::string& wire);

// Everything a whole zlib stream decompresses to; "<broken>" when it is not one.
std::string inflate_all(const std::string& stream);

std::string random_bytes(std::size_t n, unsigned seed);
// Compressible: words from a small vocabulary.
std::string text_bytes(std::size_t n);

// A non-blocking socket whose peer, a thread, writes the wire and then
// closes: a reader sees the wire and then a closed connection.
class wire_feed {
 public:
  explicit wire_feed(std::string wire);
  ~wire_feed();
  wire_feed(const wire_feed&) = delete;
  wire_feed& operator=(const wire_feed&) = delete;
  int socket() const { return near_; }

 private:
  int near_ = -1;
  int far_ = -1;
  std::thread feeder_;
};

// A non-blocking socket whose peer, a thread, collects everything sent.
class wire_sink {
 public:
  wire_sink();
  ~wire_sink();
  wire_sink(const wire_sink&) = delete;
  wire_sink& operator=(const wire_sink&) = delete;
  int socket() const { return near_; }
  // Ends the sending side and gives everything received.
  std::string take();

 private:
  int near_ = -1;
  int far_ = -1;
  std::string received_;
  std::thread collector_;
};

}  // namespace mnemara::testing
