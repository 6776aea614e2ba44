#include "core/backups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mnemara {
namespace {

// A backup every day of the 60 days up to Sunday 2026-12-13, 100 bytes each.
std::vector<backup_file> sixty_days() {
  std::vector<backup_file> newest_first;
  for (int day = 13; day >= 1; --day)
    newest_first.push_back(
        {"2026-12-" + std::string(day < 10 ? "0" : "") + std::to_string(day), "", 100});
  for (int day = 30; day >= 1; --day)
    newest_first.push_back(
        {"2026-11-" + std::string(day < 10 ? "0" : "") + std::to_string(day), "", 100});
  for (int day = 31; day >= 15; --day)
    newest_first.push_back({"2026-10-" + std::to_string(day), "", 100});
  return newest_first;
}

std::vector<std::string> kept_dates(const std::vector<backup_file>& all,
                                    std::uint64_t database_bytes) {
  const std::vector<backup_file> dropped = backups_to_drop(all, "2026-12-13", database_bytes);
  std::vector<std::string> kept;
  for (const backup_file& b : all) {
    bool gone = false;
    for (const backup_file& d : dropped) gone = gone || d.date == b.date;
    if (!gone) kept.push_back(b.date);
  }
  return kept;
}

TEST(Backups, TheLastSevenDaysAndTheNewestOfEachOfTheFourWeeksBefore) {
  // Weeks run Monday to Sunday: 2026-12-06 closes the week before this one.
  const std::vector<std::string> rule{"2026-12-13", "2026-12-12", "2026-12-11", "2026-12-10",
                                      "2026-12-09", "2026-12-08", "2026-12-07", "2026-12-06",
                                      "2026-11-29", "2026-11-22", "2026-11-15"};
  EXPECT_EQ(kept_dates(sixty_days(), 1'000), rule);
  // Four times a database of 250 bytes holds ten of them: the oldest goes.
  EXPECT_EQ(kept_dates(sixty_days(), 250), std::vector<std::string>(rule.begin(), rule.end() - 1));
  // However large the backups, the newest stays.
  EXPECT_EQ(kept_dates(sixty_days(), 1), std::vector<std::string>{"2026-12-13"});
  // Gaps: the newest of each week that has one.
  const std::vector<backup_file> sparse{{"2026-12-10", "", 1},
                                        {"2026-11-30", "", 1},
                                        {"2026-11-24", "", 1},
                                        {"2026-11-23", "", 1},
                                        {"2026-11-01", "", 1}};
  EXPECT_EQ(kept_dates(sparse, 1'000),
            (std::vector<std::string>{"2026-12-10", "2026-11-30", "2026-11-24"}));
}

}  // namespace
}  // namespace mnemara
