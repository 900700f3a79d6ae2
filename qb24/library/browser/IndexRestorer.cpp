#include "library/browser/IndexRestorer.h"

#include "tables/LoggingCategories.h"

void IndexRestorer::storeIndex(const QString& key, int index)
{
    qCDebug(lcBrellixControllerIndexrestorer) << "Storing index:" << index << "with key:" << key;
    m_lastKey = key;
    m_indexes.insert(key, index);
}

int IndexRestorer::restoreIndex(const QString& key)
{
    const int index = m_indexes.value(key, -1);
    qCDebug(lcBrellixControllerIndexrestorer) << "Restoring index:" << index << "with key:" << key;
    m_lastKey = key;
    return index;
}
