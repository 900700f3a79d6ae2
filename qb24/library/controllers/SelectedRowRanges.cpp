#include "library/controllers/SelectedRowRanges.h"

#include <algorithm>

std::vector<std::pair<int, int>> SelectedRowRanges::of(const QItemSelection& selection)
{
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : selection)
        ranges.emplace_back(range.top(), range.bottom());
    std::sort(ranges.begin(), ranges.end(),
              [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
                  return a.second < b.first;
              });
    return ranges;
}
