// Test support for the text, list, child-list, raw-data and ring translators: a real state map on
// the test's thread with a factory that creates these kinds, an observer that keeps every state a
// property announces, a log of Qt signals in emission order, and a catcher of logged messages.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/translators/BufferTranslator.h"
#include "statemap/translators/ByteArrayTranslator.h"
#include "statemap/translators/ChildListTranslator.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/LockFreeRingBufferTranslator.h"
#include "statemap/translators/SelectableStringListTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringMapTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QtCore/QByteArray>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace trtext {

class TextKindsFactory : public TranslatorFactory
{
public:
    Translator* createTranslator(Property* owner, int32_t type) override
    {
        switch (type) {
        case 4: return new StringListTranslator(owner);
        case 5: return new SelectableStringListTranslator(owner);
        case 6: return new ChildListTranslator(owner);
        case 8: return new StringTranslator(owner);
        case 15: return new ByteArrayTranslator(owner);
        case 17: return new Int64ArrayTranslator(owner);
        case 20: return new BufferTranslator(owner);
        case 24: return new LockFreeRingBufferTranslator(owner);
        case 25: return new StringMapTranslator(owner);
        default: return nullptr;
        }
    }
};

// Keeps a copy of every state the observed property announces.
class Recorder : public zul::refcounted, public Property::Observer
{
public:
    void stateChanged(Property* property) override { states.push_back(property->getState()); }
    std::vector<State> states;
};

// Names of the signals a QObject emitted, in order. Disconnects when it goes.
class SignalLog
{
public:
    SignalLog() = default;
    SignalLog(const SignalLog&) = delete;
    SignalLog& operator=(const SignalLog&) = delete;
    ~SignalLog()
    {
        for (const QMetaObject::Connection& c : m_connections)
            QObject::disconnect(c);
    }

    template <class T, class S>
    void watch(T* object, void (S::*signal)(), const char* name)
    {
        m_connections.push_back(QObject::connect(static_cast<S*>(object), signal,
                                                 [this, name] { names.push_back(name); }));
    }
    int count(const std::string& name) const
    {
        int n = 0;
        for (const std::string& s : names)
            n += s == name ? 1 : 0;
        return n;
    }
    std::vector<std::string> names;

private:
    std::vector<QMetaObject::Connection> m_connections;
};

// Collects the messages logged while it exists (on any thread).
class MessageCatcher
{
public:
    MessageCatcher();
    ~MessageCatcher();
    bool contains(QtMsgType type, const QString& text) const;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message);
    static MessageCatcher* s_current;
    QtMessageHandler m_previous;
    bool m_debugWasOn = false;
    mutable std::mutex m_mutex;
    std::vector<std::pair<QtMsgType, QString>> m_messages;
};

class TextTranslatorsTest : public ::testing::Test
{
protected:
    TextTranslatorsTest()
        : m_factory(new TextKindsFactory), m_map(new BrellixStateMap(m_factory.get()))
    {
        m_map->setIdleThread(QThread::currentThreadId());
    }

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

    // Starts recording the states announced by the property of `path`.
    zul::refptr<Recorder> record(const std::string& path)
    {
        zul::refptr<Recorder> recorder(new Recorder);
        m_map->getProperty(path)->addObserver(recorder.get());
        recorder->states.clear(); // addObserver reports the current state at once
        return recorder;
    }

    State stateOf(const std::string& path) { return m_map->getProperty(path)->getState(); }

    static QByteArray bytes(const State& state)
    {
        return state.data() ? QByteArray(reinterpret_cast<const char*>(state.data()), state.size())
                            : QByteArray();
    }

    // A State of `type` holding exactly `payload`.
    static State raw(int32_t type, const QByteArray& payload);

    zul::refptr<TextKindsFactory> m_factory;
    zul::refptr<StateMap> m_map;
};

} // namespace trtext
