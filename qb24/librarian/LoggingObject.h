// librarian::LoggingObject: base of every long-lived object of the library storage layer. It
// carries the log callback handed down from the librarian and a prefix; one debughelper line
// object collects one record and hands it to the callback when it goes out of scope. The
// callback is called on the logging thread; logging objects are not changed after construction.
#pragma once

#include <functional>
#include <sstream>
#include <string>
#include <utility>

namespace librarian {

class LoggingObject
{
public:
    // Severity of a record: the application's callback maps 0..3 to Qt's debug, info, warning
    // and critical messages; 4 ends the program.
    enum Level { Debug = 0, Info = 1, Warning = 2, Critical = 3, Fatal = 4 };

    using LogCallback =
        std::function<void(Level level, const std::string& prefix, const std::string& message)>;

    // One log record: stream the message into it; its destruction delivers it. A record of an
    // object without callback is dropped.
    template <Level L>
    class debughelper : public std::stringstream
    {
    public:
        explicit debughelper(const LoggingObject& object, const std::string& extra = std::string())
            : m_callback(object.m_logCallback), m_prefix(object.m_logPrefix + extra)
        {}
        debughelper(const debughelper&) = delete;
        debughelper& operator=(const debughelper&) = delete;
        ~debughelper() override
        {
            if (!m_callback)
                return;
            try {
                m_callback(L, m_prefix, str());
            } catch (...) {
                // A callback must not throw; nothing may leave a destructor.
            }
        }

    private:
        LogCallback m_callback;
        std::string m_prefix;
    };

    LoggingObject(LogCallback callback, std::string prefix);
    LoggingObject(const LoggingObject&) = default;
    LoggingObject& operator=(const LoggingObject&) = default;
    virtual ~LoggingObject();

    const LogCallback& logCallback() const { return m_logCallback; }
    const std::string& logPrefix() const { return m_logPrefix; }

    // Starts a record at level L: log<LoggingObject::Critical>() << "text" << code;
    template <Level L>
    debughelper<L> log(const std::string& extra = std::string()) const
    {
        return debughelper<L>(*this, extra);
    }

private:
    LogCallback m_logCallback;
    std::string m_logPrefix;
};

} // namespace librarian
