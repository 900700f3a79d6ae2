// The selection of a track list as row ranges in list order, over a real item model and
// selection model.
#include "library/controllers/SelectedRowRanges.h"

#include <QItemSelectionModel>
#include <QStringListModel>

#include <gtest/gtest.h>

TEST(SelectedRowRangesTest, RangesComeInListOrder)
{
    QStringList rows;
    for (int i = 0; i < 20; ++i)
        rows << QString::number(i);
    QStringListModel model(rows);
    QItemSelectionModel selection(&model);
    auto select = [&](int top, int bottom) {
        selection.select(QItemSelection(model.index(top), model.index(bottom)),
                         QItemSelectionModel::Select);
    };
    EXPECT_TRUE(SelectedRowRanges::of(selection.selection()).empty());
    select(10, 12);
    select(2, 3);
    select(15, 15);
    select(0, 0);
    EXPECT_EQ(SelectedRowRanges::of(selection.selection()),
              (std::vector<std::pair<int, int>>{{0, 0}, {2, 3}, {10, 12}, {15, 15}}));
}
