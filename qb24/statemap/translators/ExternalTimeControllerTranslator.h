// Interface through which time controllers (hardware time displays) read and set a time property
// without knowing its translator. Implemented by TimeTranslator as its second base; reachable with
// qobject_cast<ExternalTimeControllerTranslator*> or
// qt_metacast("ExternalTimeControllerTranslator"). May be called on any thread: setters only send
// requests, reads take a copy of the current state.
#pragma once

#include <QtCore/QObject>

#include "statemap/base/refcounted.h"

class ExternalTimeControllerTranslator : public virtual zul::Irefcounted
{
public:
    ~ExternalTimeControllerTranslator() override = default;

    // The four components of the current time; left as they were when there is no time.
    virtual void getTime(int& hours, int& minutes, int& seconds, int& hundredths) const = 0;
    // Sets the four components and marks the time valid.
    virtual void setTime(int hours, int minutes, int seconds, int hundredths) = 0;
    virtual bool flashing() const = 0;
    virtual void setFlashing(bool flashing) = 0;
};

Q_DECLARE_INTERFACE(ExternalTimeControllerTranslator, "ExternalTimeControllerTranslator")
