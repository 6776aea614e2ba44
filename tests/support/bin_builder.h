// Builds elements.bin files byte by byte, damaged ones included.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace mnemara::testing {

struct bin_element {
  std::uint16_t tm_t_rpt = 0;
  std::uint16_t stm_t_rpt = 0;
  std::uint16_t ctgr = 0;
  std::uint32_t id = 0;
  std::string q{};
  std::string a{};
  std::uint16_t l_ivl = 0;
  std::uint16_t rl_l_ivl = 0;
  std::uint16_t ivl = 0;
  std::uint16_t rp = 0;
  std::uint16_t gr = 0;
  std::uint32_t sstick = 0;
  std::uint32_t hstick = 0;
};

class bin_builder {
 public:
  explicit bin_builder(std::string bytes = {}) : bytes_(std::move(bytes)) {}
  bin_builder& header(std::uint32_t time_of_start, std::uint16_t categories,
                      std::uint16_t version = 12);
  bin_builder& category(std::uint16_t parent, const std::string& name,
                        std::array<std::uint32_t, 4> colours = {},
                        std::array<std::string, 4> texts = {});
  bin_builder& element(const bin_element& e);
  bin_builder& u16(std::uint16_t value);
  bin_builder& u32(std::uint32_t value);
  bin_builder& text(const std::string& bytes);
  // Drops the last n bytes.
  bin_builder& cut(std::size_t n);

  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Two items, "first" and "second", whole: the file a damaged-database test
// cuts inside the second item and keeps as the backup.
inline std::string two_item_database() {
  return bin_builder()
      .header(1170000000, 1)
      .category(0, "root")
      .element({.q = "first"})
      .element({.q = "second"})
      .bytes();
}

}  // namespace mnemara::testing
