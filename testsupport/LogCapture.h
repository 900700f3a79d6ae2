// Collects the messages logged through Qt's logging while it lives, for tests that check what was
// reported (a refused value, a fault, a progress line). Installs its handler on construction and
// restores the previous one on destruction; messages from any thread are recorded. One capture at
// a time.
#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QtGlobal>

#include <mutex>
#include <vector>

namespace qbtest {

class LogCapture
{
public:
    struct Message
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    // debugRules: logging rules switched on while the capture lives, such as
    // "zul.fileformats.debug=true"; they are reset on destruction.
    explicit LogCapture(const QString& debugRules = QString());
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Message> messages() const;
    // The texts of the messages of one type, in order.
    QStringList texts(QtMsgType type) const;
    QStringList warnings() const { return texts(QtWarningMsg); }
    // Messages of the type whose text contains `part`, or every one of `parts`.
    int count(QtMsgType type, const QString& part) const;
    int countAll(QtMsgType type, const QStringList& parts) const;
    bool contains(QtMsgType type, const QString& part) const { return count(type, part) > 0; }
    // A warning whose text contains `part`.
    bool containsWarning(const QString& part) const { return contains(QtWarningMsg, part); }
    void clear();

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text);

    mutable std::mutex m_mutex;
    std::vector<Message> m_messages;
    QtMessageHandler m_previous = nullptr;
    bool m_rules = false;
};

} // namespace qbtest
