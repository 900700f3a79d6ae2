// Test support for the integer, double, meter, time, time-code, colour, URL, platter, step-lane
// and ping translators: a real state map on the test's thread with a factory that creates these
// kinds, a link that records every message the map forwards (so that the requests a translator
// sends can be checked), an observer that counts notifications, and a capture of log messages.
#pragma once

#include "statemap/base/StateMapLogging.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/translators/BPCLaneTranslator.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/MeterTranslator.h"
#include "statemap/translators/PingTranslator.h"
#include "statemap/translators/PlatterMidiTranslator.h"
#include "statemap/translators/TimeCodeLengthTranslator.h"
#include "statemap/translators/TimeCodeTranslator.h"
#include "statemap/translators/TimeTranslator.h"
#include "statemap/translators/UrlTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace trnum {

class NumericKindsFactory : public TranslatorFactory
{
public:
    Translator* createTranslator(Property* owner, int32_t type) override
    {
        switch (type) {
        case 9: return new PingTranslator(owner);
        case 10: return new IntegerTranslator(owner);
        case 12: return new TimeTranslator(owner);
        case 13: return new MeterTranslator(owner);
        case 14: return new DoubleTranslator(owner);
        case 16: return new ColorTranslator(owner);
        case 18: return new TimeCodeTranslator(owner);
        case 19: return new TimeCodeLengthTranslator(owner);
        case 23: return new BPCLaneTranslator(owner);
        case 26: return new PlatterMidiTranslator(owner);
        case 27: return new UrlTranslator(owner);
        default: return nullptr;
        }
    }
};

// One message the state map forwarded: kind (1 set, 2 request, 3 register, 4 changed), path
// and, except for registrations, the state.
struct Message
{
    int kind = 0;
    std::string path;
    int32_t type = -1;
    std::vector<uint8_t> payload;

    template <typename T>
    T at(size_t offset) const
    {
        T v{};
        if (offset + sizeof(T) <= payload.size())
            std::memcpy(&v, payload.data() + offset, sizeof(T));
        return v;
    }
};

// Decodes every message the map writes to its link.
class MessageLog : public StateChannel::Link
{
public:
    void write(const char* bytes, int length) override
    {
        auto word = [&](int offset) {
            int32_t v = 0;
            if (offset + 4 <= length)
                std::memcpy(&v, bytes + offset, 4);
            return v;
        };
        Message m;
        m.kind = word(4);
        const int32_t pathLength = word(8);
        m.path.assign(bytes + 12, size_t(pathLength));
        if (m.kind != StateChannel::Register) {
            m.type = word(12 + pathLength);
            const int32_t size = word(16 + pathLength);
            m.payload.assign(bytes + 20 + pathLength, bytes + 20 + pathLength + size);
        }
        messages.push_back(std::move(m));
    }

    // The change requests sent for `path`, in order.
    std::vector<Message> requests(const std::string& path) const
    {
        std::vector<Message> out;
        for (const Message& m : messages)
            if (m.kind == StateChannel::Request && m.path == path)
                out.push_back(m);
        return out;
    }

    std::vector<Message> messages;
};

// Counts the emissions of one Qt signal while it exists.
class SignalCounter
{
public:
    template <class Sender, class Signal>
    SignalCounter(Sender* sender, Signal signal)
        : m_connection(QObject::connect(sender, signal, [this] { ++m_count; }))
    {}
    ~SignalCounter() { QObject::disconnect(m_connection); }
    SignalCounter(const SignalCounter&) = delete;
    SignalCounter& operator=(const SignalCounter&) = delete;

    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

// Counts the notifications of the observed property.
class NotificationCounter : public zul::refcounted, public Property::Observer
{
public:
    void stateChanged(Property*) override { ++count; }
    int count = 0;
};

// Captures every log message while it exists (debug messages of the translator category
// included).
class LogCapture
{
public:
    struct Entry
    {
        QtMsgType type;
        QString category;
        QString text;
    };

    LogCapture()
    {
        s_current = this;
        m_debugWasOn = lcTranslator().isDebugEnabled();
        const_cast<QLoggingCategory&>(lcTranslator()).setEnabled(QtDebugMsg, true);
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        const_cast<QLoggingCategory&>(lcTranslator()).setEnabled(QtDebugMsg, m_debugWasOn);
        s_current = nullptr;
    }

    int count(QtMsgType type, const QString& fragment) const
    {
        int n = 0;
        for (const Entry& e : entries)
            if (e.type == type && e.text.contains(fragment))
                ++n;
        return n;
    }

    std::vector<Entry> entries;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (s_current)
            s_current->entries.push_back({type, QString::fromLatin1(context.category), text});
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    bool m_debugWasOn = false;
};

class NumericTranslatorsTest : public ::testing::Test
{
protected:
    NumericTranslatorsTest()
        : m_factory(new NumericKindsFactory), m_map(new BrellixStateMap(m_factory.get()))
    {
        m_map->setIdleThread(QThread::currentThreadId());
    }
    ~NumericTranslatorsTest() override { m_map->setLink(nullptr); }

    // The property of `path` holding `initial`, with its translator as T.
    template <class T>
    zul::refptr<T> create(const std::string& path, const State& initial)
    {
        Property* property = m_map->getProperty(path);
        property->setState(initial);
        zul::refptr<T> translator = property->translatorAs<T>();
        EXPECT_TRUE(translator) << path;
        return translator;
    }

    // Records from now on every message the map forwards.
    MessageLog& startLog()
    {
        m_log.messages.clear();
        m_map->setLink(&m_log);
        return m_log;
    }

    zul::refptr<NotificationCounter> countNotifications(const std::string& path)
    {
        zul::refptr<NotificationCounter> counter(new NotificationCounter);
        m_map->getProperty(path)->addObserver(counter.get());
        counter->count = 0; // addObserver reports the current state at once
        return counter;
    }

    State stateOf(const std::string& path) { return m_map->getProperty(path)->getState(); }

    MessageLog m_log;
    zul::refptr<NumericKindsFactory> m_factory;
    zul::refptr<StateMap> m_map;
};

} // namespace trnum
