// The user cases that end a download: a raw byte count N, then N bytes of
// one zlib stream whose content is the cases, 20 bytes each (five floats,
// the same bytes as in user_cases.bin).
#pragma once

#include <cstdint>
#include <vector>

#include "predict/network.h"
#include "sync/sync_error.h"

namespace mnemara {

inline constexpr failure_site user_cases_inflate_init = static_cast<failure_site>(210);
inline constexpr failure_site user_cases_count_read = static_cast<failure_site>(211);
inline constexpr failure_site user_cases_bytes_read = static_cast<failure_site>(212);
inline constexpr failure_site user_cases_inflate = static_cast<failure_site>(213);
inline constexpr failure_site user_cases_too_many = static_cast<failure_site>(214);
inline constexpr failure_site user_cases_partial_case = static_cast<failure_site>(215);
inline constexpr failure_site user_cases_inflate_end = static_cast<failure_site>(216);
inline constexpr failure_site user_cases_bytes_after_end = static_cast<failure_site>(217);

inline constexpr std::size_t user_cases_input_size = 1024;
inline constexpr std::size_t user_cases_output_size = 4096;
inline constexpr std::size_t user_cases_slot_step = 4096;
// Far beyond what optimize_ucases leaves a user with, and 20 MB of cases at
// most, whatever a small stream inflates to.
inline constexpr std::size_t max_received_user_cases = std::size_t{1} << 20;

// Reads the byte count and the stream from the socket. No cases for N = 0.
// A failed read, a broken stream, a content that is not a whole number of
// cases, more than max_received_user_cases cases, or bytes of N left over
// after the stream's end raise sync_error; nothing read survives then.
std::vector<ann_case> receive_user_cases(int socket);

}  // namespace mnemara
