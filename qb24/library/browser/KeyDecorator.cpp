#include "library/browser/KeyDecorator.h"

#include "librarian/KeyNames.h"
#include "librarian/Librarian.h"

KeyDecorator::KeyDecorator(QVariant noValueLabel, std::shared_ptr<librarian::Librarian> librarian)
    : ValueDecorator(std::move(noValueLabel)), m_librarian(std::move(librarian))
{}

QVariant KeyDecorator::display(const std::vector<librarian::ValueVariant>& values, int n) const
{
    const librarian::ValueVariant* value = entry(values, n);
    const int* key = value ? std::get_if<int>(value) : nullptr;
    if (!key)
        return QString();
    const std::function<int()> notation =
        m_librarian ? m_librarian->getKeyNotationFunction() : std::function<int()>();
    if (*key == -1)
        return noValueLabel;
    // Without a notation chosen yet the mixed notation is shown.
    const int block = notation ? notation() : int(librarian::KeyNamesMixed);
    return librarian::keyName(block, *key);
}

librarian::ValueVariant KeyDecorator::value(const std::vector<librarian::ValueVariant>& values,
                                            int n) const
{
    const librarian::ValueVariant* value = entry(values, n);
    const int* key = value ? std::get_if<int>(value) : nullptr;
    return key ? librarian::ValueVariant(*key) : librarian::ValueVariant(librarian::NullValue());
}
