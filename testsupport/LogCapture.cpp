#include "LogCapture.h"

#include <QtCore/QLoggingCategory>


namespace qbtest {

namespace {
std::mutex s_currentMutex;
LogCapture* s_current = nullptr;
} // namespace

LogCapture::LogCapture(const QString& debugRules)
{
    {
        std::lock_guard<std::mutex> guard(s_currentMutex);
        s_current = this;
    }
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    if (!debugRules.isEmpty()) {
        QLoggingCategory::setFilterRules(debugRules);
        m_rules = true;
    }
}

LogCapture::~LogCapture()
{
    if (m_rules)
        QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(m_previous);
    std::lock_guard<std::mutex> guard(s_currentMutex);
    if (s_current == this)
        s_current = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    std::lock_guard<std::mutex> guard(s_currentMutex);
    if (LogCapture* self = s_current) {
        std::lock_guard<std::mutex> own(self->m_mutex);
        self->m_messages.push_back({type, QString::fromLatin1(context.category), text});
    }
}

std::vector<LogCapture::Message> LogCapture::messages() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_messages;
}

QStringList LogCapture::texts(QtMsgType type) const
{
    QStringList out;
    for (const Message& m : messages()) {
        if (m.type == type)
            out << m.text;
    }
    return out;
}

int LogCapture::count(QtMsgType type, const QString& part) const
{
    return countAll(type, QStringList{part});
}

int LogCapture::countAll(QtMsgType type, const QStringList& parts) const
{
    int n = 0;
    for (const Message& m : messages()) {
        if (m.type != type)
            continue;
        bool all = true;
        for (const QString& part : parts)
            all = all && m.text.contains(part);
        n += all ? 1 : 0;
    }
    return n;
}

void LogCapture::clear()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    m_messages.clear();
}

} // namespace qbtest
