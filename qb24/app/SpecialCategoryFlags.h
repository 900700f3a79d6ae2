// SpecialCategoryFlags: marks of a row of a category list (Flags): still being fetched. Holds only
// the enumeration; any thread.
#pragma once

#include <QObject>

class SpecialCategoryFlags
{
    Q_GADGET

public:
    enum Flags {
        None = 0,
        Fetching = 1,
    };
    Q_ENUM(Flags)
};
