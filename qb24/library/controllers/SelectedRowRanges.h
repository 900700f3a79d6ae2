// SelectedRowRanges: the user's selection in a track list as row ranges in list order, the form
// in which the collection controllers act on it (remove, move, add to a list). Plain function;
// the thread of the selection model.
#pragma once

#include <QItemSelection>

#include <utility>
#include <vector>

class SelectedRowRanges
{
public:
    // (first row, last row) of every range of the selection, ordered by position (ranges of one
    // selection never overlap).
    static std::vector<std::pair<int, int>> of(const QItemSelection& selection);
};
