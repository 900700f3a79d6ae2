// StringDecorator: the filter box's reading of a text column (genre, artist, album): the text, or
// the no-value label for a track without one; as a filter value always a text (empty for none).
// Idle thread only.
#pragma once

#include "library/browser/FilterCriteriaModel.h"

class StringDecorator : public FilterCriteriaModel::ValueDecorator
{
public:
    using ValueDecorator::ValueDecorator;
    QVariant display(const std::vector<librarian::ValueVariant>& values, int n) const override;
    librarian::ValueVariant value(const std::vector<librarian::ValueVariant>& values,
                                  int n) const override;
};
