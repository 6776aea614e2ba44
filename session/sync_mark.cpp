/*
 * Computes the open database's fingerprint and reads and writes the lastsync mark.
 * database_fingerprint adds one mixed value per element and per queue entry to a mixed count term
 * and categories_crc. Addition does not depend on order, so reordering the lists leaves the sum
 * unchanged, while a changed text, field or count changes it. text_of and take_line are inverses:
 * content goes out as 16 hex digits and is parsed in base 16, and every other number is decimal.
 */
#include "session/sync_mark.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string_view>

#include "core/data_dir.h"
#include "core/database.h"
#include "core/files.h"
#include "sync/messages_summary.h"

namespace mnemara {
namespace {

// Spreads one record's fingerprints over 64 bits before they are summed,
// so that the sum does not depend on the records' order.
std::uint64_t mixed(std::uint64_t x) {
  // Xor-shifts and multiplications by odd constants are each invertible on 64 bits, so distinct
  // inputs stay distinct while each input bit spreads over the output; note mixed(0) is 0.
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

std::uint64_t pair_of(std::uint32_t high, std::uint32_t low) {
  // For example, high 3 and low 5 give 0x0000000300000005.
  return std::uint64_t{high} << 32 | low;
}

template <typename Number>
bool parse(std::string_view text, Number& out, int base = 10) {
  // Fails on an empty value, on any character left after the number and on a value Number cannot
  // hold.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return error == std::errc{} && end == text.data() + text.size();
}

bool take_line(sync_mark& mark, std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view name = line.substr(0, equals);
  const std::string_view value = line.substr(equals + 1);
  // Server and account take any text, even empty; a number that does not parse makes the whole
  // mark unreadable, while a name that is not known passes unchanged.
  if (name == "server") mark.server = value;
  if (name == "account") mark.account = value;
  if (name == "synced_at") return parse(value, mark.synced_at);
  if (name == "content") return parse(value, mark.content, 16);
  if (name == "server_start") return parse(value, mark.server_start);
  if (name == "server_modified") return parse(value, mark.server_modified);
  return true;
}

std::string text_of(const sync_mark& mark) {
  char content[17];
  // 17 bytes hold the 16 hex digits plus the terminating zero.
  std::snprintf(content, sizeof content, "%016llx", static_cast<unsigned long long>(mark.content));
  return "server=" + mark.server + "\naccount=" + mark.account +
         "\nsynced_at=" + std::to_string(mark.synced_at) + "\ncontent=" + content +
         "\nserver_start=" + std::to_string(mark.server_start) +
         "\nserver_modified=" + std::to_string(mark.server_modified) + "\n";
}

}  // namespace

std::uint64_t database_fingerprint() {
  // Unsigned addition wraps modulo 2^64. Mixing the counts means an added or dropped record also
  // changes this term, not only its own.
  std::uint64_t sum = mixed(pair_of(element_count(), queue_count())) + categories_crc();
  for (const element* e = db.element_list; e != nullptr; e = e->next)
    sum += mixed(pair_of(e->id, text_crc(e->q)) ^ mixed(pair_of(text_crc(e->a), fields_crc(*e))));
  // ctgr + 1 keeps category 0 from mixing to 0, which would let a queue entry's category drop out
  // of the sum.
  for (const queue_entry* q = db.queue_list; q != nullptr; q = q->next)
    sum += mixed(pair_of(text_crc(q->q), text_crc(q->a)) ^ mixed(q->ctgr + 1));
  return sum;
}

std::string sync_mark_path() { return data_path("lastsync"); }

std::optional<sync_mark> read_sync_mark(const std::string& path) {
  std::ifstream in(path);
  if (!in) return std::nullopt;
  sync_mark mark;
  // Any line without "=" or with a bad number rejects the whole file; a field with no line keeps
  // its default of 0 or empty.
  for (std::string line; std::getline(in, line);)
    if (!take_line(mark, line)) return std::nullopt;
  return mark;
}

bool write_sync_mark(const std::string& path, const sync_mark& mark) {
  return replace_file(path, text_of(mark));
}

}  // namespace mnemara
