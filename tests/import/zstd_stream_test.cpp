// zstd frames without a content size, decoded as they arrive and capped.
#include "import/zstd_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/import/package_builder.h"

namespace mnemara {
namespace {

// Fifty thousand lines whose numbers i * 7919 % 1000 scatter over 0..999 (i = 1 gives 919, i = 2
// gives 838), so the text is long but still compresses.
std::string sample() {
  std::string text;
  for (int i = 0; i < 50000; ++i) text += "word " + std::to_string(i * 7919 % 1000) + "\n";
  return text;
}

TEST(zstd_stream, FramesArriveWholeHoweverTheyAreCut) {
  const std::string text = sample();
  const std::string frames = testing::zstd_frame(text) + testing::zstd_frame("and more");
  // With pieces of 1 byte, 1000 bytes and the whole input, frame ends fall inside and between
  // feeds.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{1000}, frames.size()}) {
    SCOPED_TRACE(piece);
    std::string out;
    // The cap is the exact total output, since "and more" is 8 bytes, so output that reaches the
    // cap is still accepted.
    zstd_stream stream(text.size() + 8, [&](const char* bytes, std::size_t size) {
      out.append(bytes, size);
      return true;
    });
    // std::min shortens the last piece to what is left.
    for (std::size_t at = 0; at < frames.size(); at += piece)
      ASSERT_TRUE(stream.feed(frames.data() + at, std::min(piece, frames.size() - at)))
          << stream.failure();
    EXPECT_TRUE(stream.finish()) << stream.failure();
    EXPECT_EQ(out, text + "and more");
  }
}

struct refused_case {
  const char* name;
  std::string frames;
  const char* failure;
};

TEST(zstd_stream, DamageAndBombsAreRefused) {
  // 64 MiB of one byte pack into a few kilobytes.
  const std::string bomb = testing::zstd_frame(std::string(std::size_t{64} << 20, 'x'));
  // 16u << 10 is 16 KiB, so the frame inflates more than four thousand times.
  ASSERT_LT(bomb.size(), 16u << 10);
  const std::string frame = testing::zstd_frame(sample());
  const std::vector<refused_case> cases = {
      {"bomb", bomb, "it unpacks to more than 1 MiB"},
      {"cut short", frame.substr(0, frame.size() - 10), "zstd: the frame is cut short"},
      {"no frame", "", "zstd: no frame"},
      {"not zstd", "SQLite format 3", "zstd: Unknown frame descriptor"},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t received = 0;
    zstd_stream stream(std::uint64_t{1} << 20, [&](const char*, std::size_t size) {
      received += size;
      return true;
    });
    // The refusal may come from feed or from finish. Because && stops early, finish runs only if
    // feed succeeded.
    EXPECT_FALSE(stream.feed(c.frames.data(), c.frames.size()) && stream.finish());
    EXPECT_EQ(stream.failure(), c.failure);
    // Stopped at the cap, not after inflating the rest.
    EXPECT_LE(received, std::size_t{1} << 20);
  }
}

}  // namespace
}  // namespace mnemara
