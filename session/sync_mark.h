// What a data directory last matched on a sync server, kept in its file
// "lastsync" after every sync that left both sides holding the same
// database (written when the database is saved, so that it never claims
// what the disk does not hold): the import and export questions read it to
// tell whether either side changed since.
//
// lastsync, text, one "name=value" line each (unknown names are skipped,
// so that later versions may add some):
//   server=HOST:PORT     account=NAME         synced_at=SECONDS (device clock)
//   content=HEX          the database's fingerprint right after the sync
//   server_start=N       server_modified=N    the server's time_of_start and
//                                             last-modified time (its clock;
//                                             0: not known)
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace mnemara {

struct sync_mark {
  std::string server;
  std::string account;
  std::int64_t synced_at = 0;
  std::uint64_t content = 0;
  std::uint32_t server_start = 0;
  std::uint32_t server_modified = 0;
  bool operator==(const sync_mark&) const = default;
};

// The open database's elements, queue and categories as its sync summary
// describes them, in whatever order they stand: equal when nothing the
// server would see changed.
std::uint64_t database_fingerprint();

// The mark's file in the open data directory.
std::string sync_mark_path();
// None when there is none or it cannot be read.
std::optional<sync_mark> read_sync_mark(const std::string& path);
// Written through a temporary; false on failure.
bool write_sync_mark(const std::string& path, const sync_mark& mark);

}  // namespace mnemara
