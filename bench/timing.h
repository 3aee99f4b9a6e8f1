#pragma once

// Timing helpers the store benchmarks share: elapsed milliseconds, percentiles of runs, and the
// run count a busy machine may lower.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace fv::bench {

using Clock = std::chrono::steady_clock;

inline double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values[std::min(values.size() - 1, i == 0 ? 0 : i - 1)];
}

inline double median(const std::vector<double>& values) {
    return percentile(values, 0.5);
}

// FV_BENCH_RUNS overrides the number of runs, for a quick look on a busy machine.
inline int runs_from_environment(int fallback) {
    const char* value = std::getenv("FV_BENCH_RUNS");
    int runs = value != nullptr ? std::atoi(value) : 0;
    return runs > 0 ? runs : fallback;
}

}  // namespace fv::bench
