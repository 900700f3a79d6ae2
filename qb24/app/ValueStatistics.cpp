#include "app/ValueStatistics.h"

#include <algorithm>
#include <numeric>

namespace {

double valueAtPercent(const std::vector<double>& sorted, int percent)
{
    const size_t position = static_cast<size_t>(percent / 100.0 * double(sorted.size()));
    return position < sorted.size() ? sorted[position] : sorted.back();
}

} // namespace

ValueStatistics::ValueStatistics(std::vector<double> values, int lowerPercent, int upperPercent)
    : m_sorted(std::move(values)), m_lowerPercent(lowerPercent), m_upperPercent(upperPercent)
{
    if (m_sorted.empty())
        return;
    std::sort(m_sorted.begin(), m_sorted.end());
    const size_t count = m_sorted.size();
    m_lower = valueAtPercent(m_sorted, lowerPercent);
    m_upper = valueAtPercent(m_sorted, upperPercent);
    m_minimum = m_sorted.front();
    m_maximum = m_sorted.back();
    m_median = m_sorted[count / 2];
    if (count > 1)
        m_average = std::accumulate(m_sorted.begin(), m_sorted.end() - 1, 0.0) / double(count - 1);
}
