// Small real parts for the tests of states, properties, translators and the state map: an integer
// translator kind, a factory that creates it, an observer that records what it hears, a link that
// keeps the messages it receives and a capture of log messages.
#pragma once

#include "testsupport/LogCapture.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace treecore_test {

// Request code that sets the value of an integer state: int32 value.
constexpr int32_t kSetValueRequest = 1016;

inline State makeSetValueRequest(int32_t value)
{
    uint8_t* p = nullptr;
    State s(kSetValueRequest, 4, p);
    std::memcpy(p, &value, 4);
    return s;
}

inline int32_t integerValue(const State& s)
{
    return s.type() == 10 ? s.read<int32_t>(24) : 0;
}

// A minimal integer kind: applies kSetValueRequest, formats the value, JSON {"value": n}.
class IntegerKind : public Translator
{
public:
    explicit IntegerKind(Property* owner) : Translator(owner) {}

    State applyRequest(const State& current, const State& request) override
    {
        if (current.type() != 10 || request.type() != kSetValueRequest || current.size() < 48)
            return current;
        uint8_t* p = nullptr;
        State next = State::deepCopy(current, &p);
        const int32_t value = request.read<int32_t>(0);
        std::memcpy(p + 24, &value, 4);
        return next;
    }
    QString toString() const override
    {
        const State s = getState();
        return s.type() == 10 ? QString::number(s.read<int32_t>(24)) : QString();
    }
    void toJson(QJsonObject& json, State state) override { json["value"] = integerValue(state); }
    void fromJson(QJsonObject json) override
    {
        setWholeState(State::createIntegerWithValue(json["value"].toInt(), -1000000, 1000000));
    }
    void setValue(int32_t value) { sendRequest(makeSetValueRequest(value)); }
};

// Any other kind: keeps whatever whole state it is given.
class PlainKind : public Translator
{
public:
    explicit PlainKind(Property* owner) : Translator(owner) {}
    void toJson(QJsonObject& json, State state) override { json["size"] = state.size(); }
    void fromJson(QJsonObject) override {}
};

// Creates IntegerKind for 10, PlainKind for the other codes 0 to 27 except 22, null otherwise.
class TestFactory : public TranslatorFactory
{
public:
    Translator* createTranslator(Property* owner, int32_t type) override
    {
        created.fetch_add(1);
        if (type == 10)
            return new IntegerKind(owner);
        if (type >= 0 && type <= 27 && type != 22)
            return new PlainKind(owner);
        return nullptr;
    }
    std::atomic<int> created{0};
};

// Records every call it hears, with the thread it ran on.
class RecordingObserver : public Property::Observer, public zul::refcounted
{
public:
    struct Event
    {
        std::string kind; // "translator" or "state"
        Property* property;
        Translator* translator;
        int32_t type; // the property's type code at the time
        Qt::HANDLE thread;
    };

    void translatorChanged(Property* property, Translator* translator) override
    {
        record(
            {"translator", property, translator, property->getType(), QThread::currentThreadId()});
    }
    void stateChanged(Property* property) override
    {
        record({"state", property, nullptr, property->getType(), QThread::currentThreadId()});
    }

    std::vector<Event> events() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> result;
        for (const Event& e : events())
            result.push_back(e.kind);
        return result;
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_events.clear();
    }

private:
    void record(Event e)
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_events.push_back(std::move(e));
    }
    mutable std::mutex m_mutex;
    std::vector<Event> m_events;
};

// Keeps every message written to it.
class RecordingLink : public StateChannel::Link
{
public:
    void write(const char* bytes, int length) override
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_messages.emplace_back(bytes, length);
    }
    std::vector<QByteArray> messages() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_messages;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<QByteArray> m_messages;
};

using LogCapture = qbtest::LogCapture;

} // namespace treecore_test
