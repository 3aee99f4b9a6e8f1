#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace fv::workspace {

inline constexpr std::int64_t kHourMs = 3'600'000;
inline constexpr std::int64_t kDayMs = 24 * kHourMs;

// The retention age, in days, a workspace may set, and its default.
inline constexpr int kMinRetentionDays = 7;
inline constexpr int kMaxRetentionDays = 3650;
inline constexpr int kDefaultRetentionDays = 90;

// A page's newest versions that neither thinning nor the size budget removes.
inline constexpr size_t kKeptNewest = 3;

struct AgedVersion {
    std::int64_t at = 0;  // capture time, milliseconds since the epoch
    bool named = false;
};

// Which of one page's versions thinning keeps at `now`: everything from the last 24 hours, then
// the newest of each hour for 7 days, of each day for 30 days and of each week up to the retention
// age (clamped to its range); beyond that nothing. The page's newest three and named versions are
// always kept. Hours, days and weeks are counted from the epoch rather than from `now`, so a
// version kept for its hour stays the one kept as the hours pass. Versions may come in any order;
// the answer follows theirs.
std::vector<bool> versions_to_keep(const std::vector<AgedVersion>& versions, std::int64_t now, int retention_days);

}  // namespace fv::workspace
