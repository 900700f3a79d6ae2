#include "app/ProgressManager.h"

#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDebug>

void ProgressManager::setStatusMsg(const QString& text)
{
    if (text == m_statusMsg)
        return;
    m_statusMsg = text;
    statusMsgChangedNotification();
}

void ProgressManager::setProgressValue(float progress)
{
    float clamped = progress;
    if (!(clamped > 0.0f))
        clamped = 0.0f;
    else if (clamped > 1.0f)
        clamped = 1.0f;
    if (clamped == m_progress)
        return;
    m_progress = clamped;
    progressChangedNotification();
}

void ProgressManager::setProgress(const QString& text, float progress)
{
    setProgressValue(progress);
    setStatusMsg(text);
    if (lcBrellix().isInfoEnabled()) {
        qCInfo(lcBrellix) << QStringLiteral("Progress: %1 % : %2")
                                 .arg(static_cast<double>(progress) * 100.0, 0, 'g', 6)
                                 .arg(text);
    }
    // Lets the splash window repaint while the start-up keeps the main thread busy.
    QCoreApplication::processEvents();
}
