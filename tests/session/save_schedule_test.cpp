/*
 * Checks when save_schedule reports a save as due. The timing works as a 4 s idle delay after the
 * last activity, a 60 s limit on how old an unsaved change may get, and a 15 s grace after which
 * the save is due at any moment, not only at a pause. start sets the saved change number, and
 * observe records a newer one with its time. input marks keystrokes, saved closes everything up to
 * a number, and failed postpones the next try.
 */
#include "session/save_schedule.h"

#include <gtest/gtest.h>

#include <optional>

namespace mnemara {
namespace {

using std::chrono::milliseconds;
using moment = save_schedule::moment;

// In the order the cases use them: the idle delay, the oldest-change limit (also the retry gap),
// and the grace.
constexpr save_timing timing{milliseconds(4'000), milliseconds(60'000), milliseconds(15'000)};

// Turns seconds into milliseconds; the cast truncates toward zero.
milliseconds s(double seconds) { return milliseconds(static_cast<long>(seconds * 1000)); }

// One change at 0 s, then keys every `key_every` seconds (none: idle): is a
// save due at `at`, at a pause and anywhere?
struct due_case {
  const char* what;
  std::optional<double> key_every;
  double at;
  bool at_pause;
  bool anywhere;
};

TEST(SaveSchedule, SavesWhenIdleOrWhenTheOldestChangeIsAMinuteOld) {
  const due_case cases[] = {
      {"just changed", std::nullopt, 3.9, false, false},
      {"idle for the delay", std::nullopt, 4.0, true, true},
      {"keys keep coming", 2.0, 59.0, false, false},
      {"a minute of keys: at the next pause", 2.0, 60.0, true, false},
      {"a minute and the grace: anywhere", 2.0, 75.0, true, true},
  };
  // Each case uses a fresh schedule with one change at 0 s, after start(7) and observe(8).
  for (const due_case& c : cases) {
    save_schedule schedule(timing);
    schedule.start(7);
    schedule.observe(8, s(0));
    if (c.key_every) {
      // The keys run up to but not including `at`. With 2 s steps and at = 60, the last key is at
      // 58, so the pause is only 2 s, yet the change is a minute old.
      for (double t = *c.key_every; t < c.at; t += *c.key_every) schedule.input(s(t));
    }
    EXPECT_EQ(schedule.due(s(c.at), moment::pause), c.at_pause) << c.what;
    EXPECT_EQ(schedule.due(s(c.at), moment::any), c.anywhere) << c.what;
  }
}

TEST(SaveSchedule, NothingUnsavedIsNeverDueAndASaveEndsWhatItWrote) {
  save_schedule schedule(timing);
  schedule.start(3);
  // A change number equal to the saved one leaves nothing unsaved, so nothing is ever due.
  schedule.observe(3, s(1));
  EXPECT_FALSE(schedule.due(s(500), moment::any));
  EXPECT_EQ(schedule.next_due(), std::nullopt);

  schedule.observe(4, s(10));
  // The change at 10 s becomes due 4 s later, when the idle delay has passed.
  EXPECT_EQ(schedule.next_due(), s(14));
  schedule.saved(4);
  EXPECT_FALSE(schedule.due(s(100), moment::any));
  // A later change counts from its own time.
  schedule.observe(5, s(200));
  EXPECT_FALSE(schedule.due(s(203), moment::any));
  EXPECT_TRUE(schedule.due(s(204), moment::any));
}

TEST(SaveSchedule, AFailedSaveIsTriedAgainAMinuteLaterNotAtEveryTick) {
  save_schedule schedule(timing);
  schedule.start(0);
  schedule.observe(1, s(0));
  ASSERT_TRUE(schedule.due(s(5), moment::any));
  // After a failure at 5 s, even a pause waits until 65 s, which is 60 s later, and the change
  // stays unsaved.
  schedule.failed(s(5));
  EXPECT_FALSE(schedule.due(s(6), moment::any));
  EXPECT_FALSE(schedule.due(s(64), moment::pause));
  EXPECT_TRUE(schedule.due(s(65), moment::pause));
  EXPECT_TRUE(schedule.unsaved());
}

}  // namespace
}  // namespace mnemara
