#pragma once
// One row of a benchmark's table: mean, median, 95th percentile and maximum
// of a list of times in milliseconds, then the goal (if any).

#include <algorithm>
#include <cstdio>
#include <vector>

inline double Median(std::vector<double> Millis) {
    std::sort(Millis.begin(), Millis.end());
    return Millis[Millis.size() / 2];
}

inline void PrintTimingRow(const char* Name, std::vector<double> Millis, const char* Goal) {
    double Sum = 0;
    for (double M : Millis)
        Sum += M;
    std::sort(Millis.begin(), Millis.end());
    std::printf("  %-14s %8.2f %8.2f %8.2f %8.2f ms%s%s\n", Name, Sum / Millis.size(), Millis[Millis.size() / 2],
                Millis[Millis.size() * 95 / 100], Millis.back(), *Goal ? "  " : "", Goal);
}
