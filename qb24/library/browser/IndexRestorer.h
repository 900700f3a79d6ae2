// IndexRestorer: remembers a row per list key so that a view can come back to the row it showed
// (the importers' and streaming lists store and restore through it). Idle thread.
#pragma once

#include <QMap>
#include <QObject>
#include <QString>

class IndexRestorer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Keeps the row for the key (and the key as the last one used).
    void storeIndex(const QString& key, int index);
    // The row kept for the key; -1 for a key without one.
    int restoreIndex(const QString& key);
    QString lastKey() const { return m_lastKey; }

private:
    QString m_lastKey;
    QMap<QString, int> m_indexes;
};
