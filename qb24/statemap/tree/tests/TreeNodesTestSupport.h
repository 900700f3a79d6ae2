// Small real parts for the tests of filters, redirect properties and state nodes: translator kinds
// for child lists (6), texts (8) and controller-driven integers (10), a factory that creates them,
// a state map on the test's thread, an observer that records what it hears, a state document
// reader with a fixed table of saved values, and a capture of log messages.
#pragma once

#include "testsupport/LogCapture.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateDeSerializerBase.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"
#include "statemap/tree/TranslatorFactory.h"
#include "statemap/translators/ExternalControllerTranslator.h"

#include <QJsonObject>
#include <QString>
#include <QThread>
#include <QtGlobal>

#include <atomic>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace treenodes_test {

constexpr int32_t kChildList = 6;
constexpr int32_t kString = 8;
constexpr int32_t kInteger = 10;

inline int32_t intValue(const State& s)
{
    return s.type() == kInteger ? s.read<int32_t>(24) : 0;
}

inline State integerWithValue(int32_t value)
{
    return State::createIntegerWithValue(value, -1000, 1000);
}

// Text of a String state (without its two flag bytes).
inline std::string stringValue(const State& s)
{
    if (s.type() != kString || s.size() < 2 || !s.data())
        return std::string();
    return std::string(reinterpret_cast<const char*>(s.data()), static_cast<size_t>(s.size() - 2));
}

// Names and type texts of a child-list state.
struct Entry
{
    std::string name;
    std::string type;
    bool operator==(const Entry& o) const { return name == o.name && type == o.type; }
};

inline std::vector<Entry> childEntries(const State& s)
{
    std::vector<Entry> out;
    if (s.type() != kChildList || !s.data())
        return out;
    int offset = 4;
    const int count = s.read<int32_t>(0);
    for (int i = 0; i < count; ++i) {
        const int n = s.read<int32_t>(offset);
        std::string name =
            n > 0 ? std::string(reinterpret_cast<const char*>(s.data() + offset + 4)) : "";
        offset += 4 + n;
        const int t = s.read<int32_t>(offset);
        std::string type =
            t > 0 ? std::string(reinterpret_cast<const char*>(s.data() + offset + 4)) : "";
        offset += 4 + t;
        out.push_back({name, type});
    }
    return out;
}

inline std::vector<std::string> childNames(const State& s)
{
    std::vector<std::string> out;
    for (const Entry& e : childEntries(s))
        out.push_back(e.name);
    return out;
}

// Child list: applies "add entry" (1044) and "remove entry at index" (1045).
class ChildListKind : public Translator
{
public:
    explicit ChildListKind(Property* owner) : Translator(owner) {}

    State applyRequest(const State& current, const State& request) override
    {
        const State base =
            current.type() == kChildList && current.data() ? current : State::makeEmptyChildList();
        const int32_t count = base.read<int32_t>(0);
        if (request.type() == 1044) {
            uint8_t* p = nullptr;
            const int32_t extra = request.size(); // n, t and the texts: 8 + n + t bytes
            State next(kChildList, base.size() + extra, p);
            std::memcpy(p, base.data(), static_cast<size_t>(base.size()));
            const int32_t newCount = count + 1;
            std::memcpy(p, &newCount, 4);
            const int32_t n = request.read<int32_t>(0);
            const int32_t t = request.read<int32_t>(4);
            uint8_t* e = p + base.size();
            std::memcpy(e, &n, 4);
            std::memcpy(e + 4, request.data() + 8, static_cast<size_t>(n));
            std::memcpy(e + 4 + n, &t, 4);
            std::memcpy(e + 8 + n, request.data() + 8 + n, static_cast<size_t>(t));
            return next;
        }
        if (request.type() == 1045) {
            const int32_t index = request.read<int32_t>(0);
            if (index < 0 || index >= count)
                return current;
            int offset = 4;
            int start = 0;
            int end = 0;
            for (int i = 0; i <= index; ++i) {
                start = offset;
                offset += 4 + base.read<int32_t>(offset);
                offset += 4 + base.read<int32_t>(offset);
                end = offset;
            }
            uint8_t* p = nullptr;
            State next(kChildList, base.size() - (end - start), p);
            std::memcpy(p, base.data(), static_cast<size_t>(start));
            std::memcpy(p + start, base.data() + end, static_cast<size_t>(base.size() - end));
            const int32_t newCount = count - 1;
            std::memcpy(p, &newCount, 4);
            return next;
        }
        return current;
    }
    void toJson(QJsonObject&, State) override {}
    void fromJson(QJsonObject) override {}
};

// The same list with the Qt slot removeChild(QString) and the signal childRemoved(QString), as the
// program's child-list kind offers them.
class ChildListSlotKind : public ChildListKind
{
    Q_OBJECT

public:
    explicit ChildListSlotKind(Property* owner) : ChildListKind(owner) {}

public slots:
    void removeChild(QString name)
    {
        const std::vector<std::string> names = childNames(getState());
        for (size_t i = 0; i < names.size(); ++i) {
            if (names[i] == name.toStdString()) {
                uint8_t* p = nullptr;
                State request(1045, 4, p);
                const int32_t index = static_cast<int32_t>(i);
                std::memcpy(p, &index, 4);
                sendRequest(request);
                emit childRemoved(name);
                return;
            }
        }
    }

signals:
    void childRemoved(QString id);
};

// Text kind with the writable Qt property "string" (keeps the flags; an equal text sends nothing
// unless the resend flag is set).
class StringKind : public Translator
{
    Q_OBJECT
    Q_PROPERTY(QString string READ toString WRITE setString)

public:
    explicit StringKind(Property* owner) : Translator(owner) {}

    QString toString() const override { return QString::fromStdString(stringValue(getState())); }
    void setString(const QString& text)
    {
        const State current = getState();
        if (current.type() != kString)
            return;
        const bool resend = current.read<uint8_t>(current.size() - 2) != 0;
        const bool editable = current.read<uint8_t>(current.size() - 1) != 0;
        if (text == toString()) {
            if (resend)
                setWholeState(current);
            return;
        }
        const QByteArray utf8 = text.toUtf8();
        uint8_t* p = nullptr;
        State next(kString, utf8.size() + 2, p);
        std::memcpy(p, utf8.constData(), static_cast<size_t>(utf8.size()));
        p[utf8.size()] = resend ? 1 : 0;
        p[utf8.size() + 1] = editable ? 1 : 0;
        setWholeState(next);
        setCalls.fetch_add(1);
    }
    void toJson(QJsonObject&, State) override {}
    void fromJson(QJsonObject) override {}

    static inline std::atomic<int> setCalls{0};
};

// Controller-driven integer: "back to default" copies the default (offset 28) into the value.
class ControllerKind : public Translator, public ExternalControllerTranslator
{
public:
    explicit ControllerKind(Property* owner) : Translator(owner) {}

    State applyRequest(const State& current, const State& request) override
    {
        if (current.type() != kInteger || request.type() != 1016)
            return current;
        uint8_t* p = nullptr;
        State next = State::deepCopy(current, &p);
        const int32_t v = request.read<int32_t>(0);
        std::memcpy(p + 24, &v, 4);
        return next;
    }
    void toJson(QJsonObject&, State) override {}
    void fromJson(QJsonObject) override {}

    void setInt(int32_t v)
    {
        uint8_t* p = nullptr;
        State r(1016, 4, p);
        std::memcpy(p, &v, 4);
        sendRequest(r);
    }

    void setValue(float value, unsigned int, unsigned int) override
    {
        setInt(static_cast<int32_t>(value));
    }
    float value() const override { return static_cast<float>(intValue(getState())); }
    float defaultValue() const override { return static_cast<float>(getState().read<int32_t>(28)); }
    void incValue(float, float, float, bool, bool, double) override {}
    void decValue(float, float, float, bool, bool, double) override {}
    void setValueToDefault() override { setInt(getState().read<int32_t>(28)); }
    void storeState() override {}
    void restoreState() override {}
    void markTakenOver() override {}
    void clearTakenOver() override {}
    const char* valueType() const override { return "IntegerValue"; }
    QString string() const override { return QString::number(value()); }
    int lastChangeType() const override { return 0; }
    bool flashing() const override { return false; }
    void setFlashing(bool) override {}
    bool editable() const override { return true; }
    void setEditable(bool) override {}
    void setShowSoft(bool) override {}
    void setSoftValue(float) override {}
    float unnormalized() const override { return value(); }
};

// Keeps any other whole state.
class PlainKind : public Translator
{
public:
    explicit PlainKind(Property* owner) : Translator(owner) {}
    void toJson(QJsonObject&, State) override {}
    void fromJson(QJsonObject) override {}
};

class Factory : public TranslatorFactory
{
public:
    explicit Factory(bool childListSlots = false) : m_childListSlots(childListSlots) {}

    Translator* createTranslator(Property* owner, int32_t type) override
    {
        switch (type) {
        case kChildList:
            return m_childListSlots ? new ChildListSlotKind(owner) : new ChildListKind(owner);
        case kString: return new StringKind(owner);
        case kInteger: return new ControllerKind(owner);
        default: break;
        }
        if (type >= 0 && type <= 27 && type != 22)
            return new PlainKind(owner);
        return nullptr;
    }

private:
    bool m_childListSlots;
};

// A state map whose idle thread is the calling thread.
inline zul::refptr<StateMap> makeMap(bool childListSlots = false)
{
    zul::refptr<TranslatorFactory> factory(new Factory(childListSlots));
    zul::refptr<StateMap> map(new BrellixStateMap(factory.get()));
    map->setIdleThread(QThread::currentThreadId());
    return map;
}

// Records what it hears, with the thread it ran on.
class Recorder : public Property::Observer, public zul::refcounted
{
public:
    struct Event
    {
        std::string kind; // "translator" or "state"
        Property* property;
        Translator* translator;
        Qt::HANDLE thread;
    };

    void translatorChanged(Property* property, Translator* translator) override
    {
        record({"translator", property, translator, QThread::currentThreadId()});
    }
    void stateChanged(Property* property) override
    {
        record({"state", property, nullptr, QThread::currentThreadId()});
    }

    std::vector<Event> events() const
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        return m_events;
    }
    std::vector<std::string> kinds() const
    {
        std::vector<std::string> out;
        for (const Event& e : events())
            out.push_back(e.kind);
        return out;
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

// A state document with a fixed table of saved values: restoring a path sets its saved value on
// the property; loading a node records the call.
class SavedValues : public StateDeSerializerBase
{
public:
    explicit SavedValues(StateMap* map) : m_map(map) {}

    bool restoreOnCreate(const std::string& path, const State&) override
    {
        auto it = values.find(path);
        if (it == values.end())
            return false;
        m_map->getProperty(path)->setState(it->second);
        return true;
    }
    bool loadNode(StateNode* node, int flags, StateLoadProgress* progress, bool force) override
    {
        loads.push_back({node, flags, progress, force, loadingFlag ? loadingFlag() : false});
        return true;
    }

    struct Load
    {
        StateNode* node;
        int flags;
        StateLoadProgress* progress;
        bool force;
        bool nodeWasLoading;
    };
    std::map<std::string, State> values;
    std::vector<Load> loads;
    std::function<bool()> loadingFlag;

private:
    StateMap* m_map;
};

using LogCapture = qbtest::LogCapture;

} // namespace treenodes_test
