#include "library/browser/HumanizedSortModel.h"

namespace {

// The collation of the default locale; under the C locale (a unit without a language set) that
// has no numeric collation, so English collation stands in.
QLocale collationLocale()
{
    const QLocale locale;
    return locale.language() == QLocale::C ? QLocale(QLocale::English) : locale;
}

} // namespace

HumanizedSortModel::HumanizedSortModel(QObject* parent)
    : QSortFilterProxyModel(parent), m_collator(collationLocale())
{
    m_collator.setNumericMode(true);
    setSortRole(Qt::DisplayRole);
    setSortLocaleAware(true);
    sort(0, Qt::AscendingOrder);
}

bool HumanizedSortModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QString a = sourceModel()->data(left, Qt::DisplayRole).toString();
    const QString b = sourceModel()->data(right, Qt::DisplayRole).toString();
    return m_collator.compare(a, b) < 0;
}
