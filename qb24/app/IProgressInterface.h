// The start-up progress sink's interface: a status text and a progress value between 0 and 1 that
// the start-up sequence reports its steps to. Main thread only.
#pragma once

#include <QString>

class IProgressInterface
{
public:
    virtual ~IProgressInterface() = default;
    virtual void setStatusMsg(const QString& text) = 0;
    virtual void setProgressValue(float progress) = 0;
    // Reports one start-up step: the value, then the text; lets the event loop run once.
    virtual void setProgress(const QString& text, float progress) = 0;
    virtual QString statusMsg() const = 0;
    virtual float progress() const = 0;

protected:
    // Change notifications; the plain sink does nothing, the splash screen emits its signals.
    virtual void statusMsgChangedNotification() = 0;
    virtual void progressChangedNotification() = 0;
};
