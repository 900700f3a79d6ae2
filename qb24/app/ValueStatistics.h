// ValueStatistics: the figures of a list of timings for a statistics line: the values at a lower
// and an upper percentage, minimum, maximum, median and the average. Computed once at
// construction; a plain value used by one thread.
#pragma once

#include <vector>

class ValueStatistics
{
public:
    // Takes the values over; percentages are whole numbers (5 and 95 for the render timings).
    ValueStatistics(std::vector<double> values, int lowerPercent, int upperPercent);

    int lowerPercent() const { return m_lowerPercent; }
    int upperPercent() const { return m_upperPercent; }
    // The value at position percent / 100 x count (whole part; the last value past the end).
    double lowerPercentile() const { return m_lower; }
    double upperPercentile() const { return m_upper; }
    double minimum() const { return m_minimum; }
    double maximum() const { return m_maximum; }
    // The value at position count / 2 (the upper of the two middle values for an even count).
    double median() const { return m_median; }
    // The mean of every value but the largest (0 for a single value): one long stall does not
    // hide the typical frame time.
    double average() const { return m_average; }
    const std::vector<double>& sorted() const { return m_sorted; }

private:
    std::vector<double> m_sorted;
    int m_lowerPercent;
    int m_upperPercent;
    double m_lower = 0.0;
    double m_upper = 0.0;
    double m_minimum = 0.0;
    double m_maximum = 0.0;
    double m_median = 0.0;
    double m_average = 0.0;
};
