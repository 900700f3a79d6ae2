// InsertListOptions: where a list that is moved or copied goes relative to the list it is dropped
// on (Option), as QML and the library's list operations spell it. Holds only the enumeration;
// any thread.
#pragma once

#include <QObject>

class InsertListOptions
{
    Q_GADGET

public:
    enum Option {
        Before = 0,
        Into = 1,
        After = 2,
    };
    Q_ENUM(Option)
};
