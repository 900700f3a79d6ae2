// Test support for the two-state, action, normalized-float, bilinear and delta-action translators:
// a real state map on the test's thread with a factory that creates these kinds, and a recorder
// that keeps every state a property announces to its observers.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/translators/ActionHoldTranslator.h"
#include "statemap/translators/ActionTriggerTranslator.h"
#include "statemap/translators/BiLinearTranslator.h"
#include "statemap/translators/DeltaActionTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mtt {

class MainKindsFactory : public TranslatorFactory
{
public:
    Translator* createTranslator(Property* owner, int32_t type) override
    {
        switch (type) {
        case 0: return new NormalizedFloatTranslator(owner);
        case 1: return new TwoStateTranslator(owner);
        case 2: return new ActionHoldTranslator(owner);
        case 3: return new ActionTriggerTranslator(owner);
        case 7: return new DeltaActionTranslator(owner);
        case 11: return new BiLinearTranslator(owner);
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

class MainTranslatorsTest : public ::testing::Test
{
protected:
    MainTranslatorsTest()
        : m_factory(new MainKindsFactory), m_map(new BrellixStateMap(m_factory.get()))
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

    zul::refptr<MainKindsFactory> m_factory;
    zul::refptr<StateMap> m_map;
};

} // namespace mtt
