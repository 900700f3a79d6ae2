// Collects the warnings logged while it exists (any category), for tests that check a fault was
// reported. One at a time; installed and removed on the test's thread.
#pragma once

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class WarningCapture
{
public:
    WarningCapture() : m_previous(qInstallMessageHandler(&WarningCapture::handler))
    {
        s_current = this;
    }
    ~WarningCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }

    QStringList messages() const
    {
        QMutexLocker lock(&m_mutex);
        return m_messages;
    }
    bool contains(const QString& text) const
    {
        for (const QString& m : messages())
            if (m.contains(text))
                return true;
        return false;
    }

private:
    static void handler(QtMsgType type, const QMessageLogContext&, const QString& message)
    {
        if (type != QtWarningMsg || !s_current)
            return;
        QMutexLocker lock(&s_current->m_mutex);
        s_current->m_messages << message;
    }

    inline static WarningCapture* s_current = nullptr;
    QtMessageHandler m_previous;
    mutable QMutex m_mutex;
    QStringList m_messages;
};
