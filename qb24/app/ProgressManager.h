// ProgressManager: the plain start-up progress sink. Keeps the last status text and progress value
// and logs each report ("zul.brellix", info); the splash screen derives from it to show them.
// Main thread only: a report lets the event loop run once, so queued work and timers of the main
// thread may run inside it.
#pragma once

#include "app/IProgressInterface.h"

class ProgressManager : public IProgressInterface
{
public:
    ProgressManager() = default;
    ~ProgressManager() override = default;

    // Stores the text when it differs and then notifies.
    void setStatusMsg(const QString& text) override;
    // Clamps to 0..1 (values not above 0 become 0); stores and notifies when it differs.
    void setProgressValue(float progress) override;
    // setProgressValue, setStatusMsg, the log line "Progress: %1 % : %2" (the value as given,
    // times 100), then one pass of the event loop.
    void setProgress(const QString& text, float progress) override;
    QString statusMsg() const override { return m_statusMsg; }
    float progress() const override { return m_progress; }

protected:
    void statusMsgChangedNotification() override {}
    void progressChangedNotification() override {}

private:
    QString m_statusMsg;
    float m_progress = 0.0f;
};
