#pragma once

#include <algorithm>
#include <cstdio>
#include <vector>

// What the benchmarks share: the median of repeated runs and one line per figure that
// tools/bench gathers into its table.

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

enum class Goal { AtLeast, AtMost };

// Prints the figure for the table and tells whether it meets its goal.
inline bool reportFigure(const char *name, double value, const char *unit, Goal goal, double limit)
{
    const bool met = goal == Goal::AtLeast ? value >= limit : value <= limit;
    const auto shown = [](double v) { return v >= 1000 ? "%.0f" : "%.3g"; };
    char valueText[32];
    char limitText[32];
    std::snprintf(valueText, sizeof valueText, shown(value), value);
    std::snprintf(limitText, sizeof limitText, shown(limit), limit);
    std::printf("FIGURE\t%s\t%s %s\t%s %s %s\t%s\n", name, valueText, unit,
                goal == Goal::AtLeast ? ">=" : "<=", limitText, unit, met ? "met" : "MISSED");
    return met;
}

// A figure shown for information, with no goal.
inline void reportInfo(const char *name, double value, const char *unit)
{
    std::printf(value >= 1000 ? "FIGURE\t%s\t%.0f %s\t-\t-\n" : "FIGURE\t%s\t%.3g %s\t-\t-\n", name,
                value, unit);
}
