// Collects the log messages of a test while it lives (with the debug level of the given
// categories switched on), for tests of what the readers log.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <mutex>
#include <vector>

namespace readertest {

class LogCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    // debugRules: logging rules such as "zul.fileformats.debug=true".
    explicit LogCapture(const QString& debugRules = QString());
    ~LogCapture();

    std::vector<Message> messages() const;
    // Messages of the type whose text contains every one of the parts.
    int count(QtMsgType type, const QStringList& parts) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    QtMessageHandler m_previous = nullptr;
};

} // namespace readertest
