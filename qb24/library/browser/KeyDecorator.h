// KeyDecorator: the filter box's reading of the key column: the key's name in the notation the
// user chose (through the library's key-notation function), the no-value label for no key, an
// empty text for no notation or an unknown key; as a filter value the key number (blank for a
// value that is not one). Idle thread only.
#pragma once

#include "library/browser/FilterCriteriaModel.h"

#include <memory>

class KeyDecorator : public FilterCriteriaModel::ValueDecorator
{
public:
    KeyDecorator(QVariant noValueLabel, std::shared_ptr<librarian::Librarian> librarian);
    QVariant display(const std::vector<librarian::ValueVariant>& values, int n) const override;
    librarian::ValueVariant value(const std::vector<librarian::ValueVariant>& values,
                                  int n) const override;

private:
    std::shared_ptr<librarian::Librarian> m_librarian;
};
