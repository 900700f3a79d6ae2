// ListInformation: the result of renaming a list on the library's serial thread pool, handed to
// the lists controller: whether it worked, the database root (or the all-devices text) it applies
// to, the path of list titles from the root to the renamed list, and the new title. A plain value
// copied between threads.
#pragma once

#include <QMetaType>
#include <QString>
#include <QStringList>

struct ListInformation
{
    bool success = false;
    QString devicePath;
    QStringList listPath;
    QString title;

    bool operator==(const ListInformation& other) const
    {
        return success == other.success && devicePath == other.devicePath &&
               listPath == other.listPath && title == other.title;
    }
};

Q_DECLARE_METATYPE(ListInformation)
