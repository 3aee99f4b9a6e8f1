#include "workspace/history_retention.h"

#include <algorithm>
#include <numeric>
#include <unordered_set>

namespace fv::workspace {

namespace {

constexpr std::int64_t kWeekMs = 7 * kDayMs;

// Floor division, so that times before the epoch fall into buckets of their own too.
std::int64_t bucket_of(std::int64_t at, std::int64_t width) {
    std::int64_t q = at / width;
    return (at % width != 0 && at < 0) ? q - 1 : q;
}

}  // namespace

std::vector<bool> versions_to_keep(const std::vector<AgedVersion>& versions, std::int64_t now, int retention_days) {
    const std::int64_t retention = std::clamp(retention_days, kMinRetentionDays, kMaxRetentionDays) * kDayMs;
    std::vector<size_t> order(versions.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Newest first; equal times keep their given order, so the answer does not depend on the sort.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return versions[a].at > versions[b].at; });

    std::vector<bool> keep(versions.size(), false);
    // (tier, bucket) pairs that already have their newest version.
    std::unordered_set<std::int64_t> taken[3];
    for (size_t rank = 0; rank < order.size(); ++rank) {
        const AgedVersion& v = versions[order[rank]];
        const std::int64_t age = now - v.at;
        bool kept = rank < kKeptNewest || v.named || age < kDayMs;
        if (age >= kDayMs && age < retention) {
            // A version kept for another reason still stands for its hour, day or week.
            int tier = age < 7 * kDayMs ? 0 : age < 30 * kDayMs ? 1 : 2;
            const std::int64_t width[3] = {kHourMs, kDayMs, kWeekMs};
            kept = taken[tier].insert(bucket_of(v.at, width[tier])).second || kept;
        }
        keep[order[rank]] = kept;
    }
    return keep;
}

}  // namespace fv::workspace
