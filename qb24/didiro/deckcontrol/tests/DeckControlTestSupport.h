// Shared set-up of the deck control tests: a real state map with the program's translator
// factory, the didiro node "/Didiro", and small readers and writers of property values.
#pragma once

#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/State.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

namespace deckcontroltest {

class MapFixture : public ::testing::Test
{
protected:
    MapFixture()
        : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get())),
          didiro(new RefcountedStateNode(nullptr, "Didiro", map.get()))
    {}

    Property* property(const std::string& path) { return map->getProperty(path); }
    void setText(const std::string& path, const QString& text)
    {
        property(path)->setState(State::makeString(text));
    }
    void setConfig(const char* key, const char* text)
    {
        setText(std::string("/Configuration/") + key, QString::fromLatin1(text));
    }
    QString text(const std::string& path)
    {
        zul::refptr<Translator> t = property(path)->translator();
        return t ? t->toString() : QString();
    }
    bool isOn(const std::string& path)
    {
        auto t = property(path)->translatorAs<TwoStateTranslator>();
        return t && t->state();
    }
    // A plain switch at the path (created when missing) set to `on`.
    void setSwitch(const std::string& path, bool on)
    {
        Property* p = property(path);
        if (!p->translatorAs<TwoStateTranslator>())
            p->setState(State::makeTwoState(false, false, "Off", "On", false));
        p->translatorAs<TwoStateTranslator>()->setState(on);
    }
    // Presses a trigger or switch property as a user would (a request through the filters).
    bool request(const std::string& path, bool on)
    {
        auto t = property(path)->translatorAs<TwoStateTranslator>();
        if (!t)
            return false;
        t->setState(on);
        return t->state() == on;
    }
    int index(const std::string& path)
    {
        auto t = property(path)->translatorAs<StringListTranslator>();
        return t ? t->index() : -1;
    }
    int integer(const std::string& path)
    {
        auto t = property(path)->translatorAs<IntegerTranslator>();
        return t ? t->unnormalizedValue() : -9999;
    }
    float normalized(const std::string& path)
    {
        auto t = property(path)->translatorAs<NormalizedFloatTranslator>();
        return t ? t->value() : -1.0f;
    }
    // The path a redirect points at ("" when none).
    std::string target(const std::string& path)
    {
        zul::refptr<Property> t = map->getRedirectProperty(path)->target();
        return t ? t->path() : std::string();
    }

    zul::refptr<BrellixTranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> didiro;
};

// Counts the changes of one property that switched it on. Counted: made by watch() only.
class PressCounter : public Property::Observer, public zul::refcounted
{
public:
    static zul::refptr<PressCounter> watch(Property* property)
    {
        zul::refptr<PressCounter> counter(new PressCounter(property));
        property->addObserver(counter.get());
        counter->m_presses.store(0); // the report of the current state is no press
        return counter;
    }
    ~PressCounter() override { m_property->removeObserver(this); }
    void stateChanged(Property* property) override
    {
        auto t = property->translatorAs<TwoStateTranslator>();
        if (t && t->state())
            ++m_presses;
    }
    int presses() const { return m_presses.load(); }

private:
    explicit PressCounter(Property* property) : m_property(property) {}

    zul::refptr<Property> m_property;
    std::atomic<int> m_presses{0};
};

// Waits, without polling, until a property shows a text (changes may come from other threads,
// for example from the deck's load task on the thread pool). Counted: made by watch() only.
class TextWaiter : public Property::Observer, public zul::refcounted
{
public:
    static zul::refptr<TextWaiter> watch(Property* property)
    {
        zul::refptr<TextWaiter> waiter(new TextWaiter(property));
        property->addObserver(waiter.get());
        return waiter;
    }
    ~TextWaiter() override { m_property->removeObserver(this); }
    void stateChanged(Property*) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_changed.notify_all();
    }
    bool waitFor(const QString& text, std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, limit, [&] { return current() == text; });
    }

private:
    explicit TextWaiter(Property* property) : m_property(property) {}
    QString current() const
    {
        zul::refptr<Translator> t = m_property->translator();
        return t ? t->toString() : QString();
    }

    zul::refptr<Property> m_property;
    std::mutex m_mutex;
    std::condition_variable m_changed;
};

} // namespace deckcontroltest
