// DoubleDecorator: the filter box's reading of the tempo column: the tempo rounded to a whole
// number, or the no-value label; as a filter value the real tempo (blank for none). Idle thread
// only.
#pragma once

#include "library/browser/FilterCriteriaModel.h"

class DoubleDecorator : public FilterCriteriaModel::ValueDecorator
{
public:
    using ValueDecorator::ValueDecorator;
    QVariant display(const std::vector<librarian::ValueVariant>& values, int n) const override;
    librarian::ValueVariant value(const std::vector<librarian::ValueVariant>& values,
                                  int n) const override;
};
