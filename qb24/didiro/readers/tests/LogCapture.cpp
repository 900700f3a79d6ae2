#include "LogCapture.h"

#include <QLoggingCategory>

namespace readertest {

namespace {
LogCapture* s_current = nullptr;
}

LogCapture::LogCapture(const QString& debugRules)
{
    s_current = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
    if (!debugRules.isEmpty())
        QLoggingCategory::setFilterRules(debugRules);
}

LogCapture::~LogCapture()
{
    QLoggingCategory::setFilterRules(QString());
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (LogCapture* self = s_current) {
        std::lock_guard<std::mutex> guard(self->m_mutex);
        self->m_messages.push_back({type, QString::fromLatin1(context.category), text});
    }
}

std::vector<LogCapture::Message> LogCapture::messages() const
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_messages;
}

int LogCapture::count(QtMsgType type, const QStringList& parts) const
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

} // namespace readertest
