#include "library/browser/DoubleDecorator.h"

QVariant DoubleDecorator::display(const std::vector<librarian::ValueVariant>& values, int n) const
{
    const librarian::ValueVariant* value = entry(values, n);
    const auto* real = value ? std::get_if<double>(value) : nullptr;
    return real ? QVariant(QString::number(int(*real + 0.5))) : noValueLabel;
}

librarian::ValueVariant DoubleDecorator::value(const std::vector<librarian::ValueVariant>& values,
                                               int n) const
{
    const librarian::ValueVariant* value = entry(values, n);
    const auto* real = value ? std::get_if<double>(value) : nullptr;
    return real ? librarian::ValueVariant(*real) : librarian::ValueVariant(librarian::NullValue());
}
