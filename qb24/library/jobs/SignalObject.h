// SignalObject: emits finished() when it is destroyed, so that every way out of a scope (return or
// exception) fires the signal connected to it exactly once. Lives on the thread that made it.
#pragma once

#include <QObject>

class SignalObject : public QObject
{
    Q_OBJECT

public:
    SignalObject();
    ~SignalObject() override;

signals:
    void finished();
};
