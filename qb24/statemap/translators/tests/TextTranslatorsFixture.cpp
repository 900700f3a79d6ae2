#include "TextTranslatorsFixture.h"

#include "statemap/base/StateMapLogging.h"

#include <cstring>

namespace trtext {

MessageCatcher* MessageCatcher::s_current = nullptr;

MessageCatcher::MessageCatcher()
{
    s_current = this;
    m_previous = qInstallMessageHandler(&MessageCatcher::handler);
    // The translators' wrong-type messages are at debug level, off by default.
    auto& category = const_cast<QLoggingCategory&>(lcTranslator());
    m_debugWasOn = category.isDebugEnabled();
    category.setEnabled(QtDebugMsg, true);
}

MessageCatcher::~MessageCatcher()
{
    const_cast<QLoggingCategory&>(lcTranslator()).setEnabled(QtDebugMsg, m_debugWasOn);
    qInstallMessageHandler(m_previous);
    s_current = nullptr;
}

void MessageCatcher::handler(QtMsgType type, const QMessageLogContext& context,
                             const QString& message)
{
    Q_UNUSED(context);
    if (MessageCatcher* catcher = s_current) {
        std::lock_guard<std::mutex> lock(catcher->m_mutex);
        catcher->m_messages.emplace_back(type, message);
    }
}

bool MessageCatcher::contains(QtMsgType type, const QString& text) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& m : m_messages) {
        if (m.first == type && m.second == text)
            return true;
    }
    return false;
}

State TextTranslatorsTest::raw(int32_t type, const QByteArray& payload)
{
    if (payload.isEmpty())
        return State(type);
    uint8_t* p = nullptr;
    State state(type, payload.size(), p);
    std::memcpy(p, payload.constData(), size_t(payload.size()));
    return state;
}

} // namespace trtext
