#include "library/browser/StringDecorator.h"

QVariant StringDecorator::display(const std::vector<librarian::ValueVariant>& values, int n) const
{
    const librarian::ValueVariant* value = entry(values, n);
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? QVariant(QString::fromStdString(*text)) : noValueLabel;
}

librarian::ValueVariant StringDecorator::value(const std::vector<librarian::ValueVariant>& values,
                                               int n) const
{
    const librarian::ValueVariant* value = entry(values, n);
    const auto* text = value ? std::get_if<std::string>(value) : nullptr;
    return text ? *text : std::string();
}
