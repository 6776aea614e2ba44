/*
 * Reads the 4-byte little-endian byte count, then feeds that many socket bytes to inflate in
 * chunks of up to 1024, cutting the output into 20-byte cases as it arrives. The tail of a case
 * split across two inflate calls stays at the front of the output buffer until the next call. The
 * inflate_stream guard ends the zlib stream when a sync_error escapes.
 */
#include "sync/staging_user_cases.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "sync/messages_wire.h"
#include "sync/transport.h"

namespace mnemara {

// Each case is copied byte for byte from the stream, so its size must equal the wire size.
static_assert(sizeof(ann_case) == user_case_wire_size);

namespace {

// Ends the inflate stream on every way out.
struct inflate_stream {
  z_stream zs{};
  bool open = false;
  ~inflate_stream() {
    if (open) inflateEnd(&zs);
  }
};

std::uint32_t read_byte_count(int socket) {
  unsigned char raw[4];
  if (read_netdata(socket, raw, sizeof raw) != static_cast<int>(sizeof raw))
    raise_sync_error(user_cases_count_read);
  return raw[0] | raw[1] << 8 | raw[2] << 16 | std::uint32_t{raw[3]} << 24;
}

void store_case(std::vector<ann_case>& cases, const unsigned char* bytes) {
  const std::size_t k = cases.size();
  if (k >= max_received_user_cases) raise_sync_error(user_cases_too_many);
  // Capacity grows in fixed steps rather than by doubling: at k = 0, 4096, 8192 and so on, room
  // for 4097 more cases is reserved.
  if (k % user_cases_slot_step == 0) cases.reserve(k + user_cases_slot_step + 1);
  ann_case c;
  std::memcpy(c.data(), bytes, sizeof c);
  cases.push_back(c);
}

// Cuts the whole cases out of the first `have` output bytes and moves the
// rest to the front; returns how many bytes are left.
std::size_t cut_cases(std::vector<ann_case>& cases, unsigned char* output, std::size_t have) {
  std::size_t at = 0;
  for (; have - at >= sizeof(ann_case); at += sizeof(ann_case)) store_case(cases, output + at);
  std::memmove(output, output + at, have - at);
  return have - at;
}

}  // namespace

std::vector<ann_case> receive_user_cases(int socket) {
  std::array<unsigned char, user_cases_input_size> input;
  std::array<unsigned char, user_cases_output_size> output;
  inflate_stream stream;
  if (inflateInit(&stream.zs) != Z_OK) raise_sync_error(user_cases_inflate_init);
  stream.open = true;
  z_stream& zs = stream.zs;

  std::uint32_t unread = read_byte_count(socket);
  std::vector<ann_case> cases;
  // With N = 0 no stream bytes follow; the guard still ends the initialised stream.
  if (unread == 0) return cases;

  std::size_t have = 0;  // output bytes not yet cut into cases
  for (;;) {
    const auto n = static_cast<int>(std::min<std::size_t>(input.size(), unread));
    // When all N bytes were read but the stream has not ended, n is 0 and the run fails.
    if (n < 1 || read_netdata(socket, input.data(), n) != n)
      raise_sync_error(user_cases_bytes_read);
    unread -= static_cast<std::uint32_t>(n);
    zs.next_in = input.data();
    zs.avail_in = static_cast<uInt>(n);
    int result = Z_OK;
    // Inflates until zlib needs more input (Z_BUF_ERROR) or the stream ends; each pass gets the
    // output space behind the uncut bytes.
    while (result != Z_BUF_ERROR && result != Z_STREAM_END) {
      zs.next_out = output.data() + have;
      zs.avail_out = static_cast<uInt>(output.size() - have);
      result = inflate(&zs, Z_SYNC_FLUSH);
      if (result != Z_OK && result != Z_BUF_ERROR && result != Z_STREAM_END)
        raise_sync_error(user_cases_inflate);
      have = cut_cases(cases, output.data(), output.size() - zs.avail_out);
    }
    if (result == Z_STREAM_END) break;
  }
  if (have != 0) raise_sync_error(user_cases_partial_case);
  // Bytes of N behind the stream would be read as the next message.
  if (zs.avail_in != 0 || unread != 0) raise_sync_error(user_cases_bytes_after_end);
  stream.open = false;
  if (inflateEnd(&zs) != Z_OK) raise_sync_error(user_cases_inflate_end);
  return cases;
}

}  // namespace mnemara
