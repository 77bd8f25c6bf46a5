// The wall-clock timing the benchmarks share: milliseconds since a start, and the median of the
// runs, which one slow run on a busy machine does not move.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The middle value (the upper of the two middle ones of an even count); values must not be empty.
inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The median time of `runs` calls of `run` after `warmUp` untimed ones; runs must be at least one.
template <typename Run>
double medianMilliseconds(int warmUp, int runs, Run run)
{
    std::vector<double> times;
    for (int i = 0; i < warmUp + runs; ++i) {
        const auto start = Clock::now();
        run();
        if (i >= warmUp)
            times.push_back(millisecondsSince(start));
    }
    return median(times);
}

}  // namespace bench
