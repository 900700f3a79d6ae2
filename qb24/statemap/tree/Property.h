// Property: the holder of the value at one path of the state map. Owns the translator that keeps
// the current State, the observers to tell about changes and the filters that may veto them.
// Any thread may set, request and observe; observers are called on the changing thread (or, for
// properties flagged for idle-thread notification, later on the idle thread by the idle tick).
// Translators are created on the idle thread only.
#pragma once

#include "statemap/base/SpinLock.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateChannel.h"
#include "statemap/tree/Translator.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QMetaType>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

class StateMap;

class Property : public zul::refcounted
{
public:
    // Vetoes changes to one property (filters are defined with their subclasses).
    class Filter;

    // Hears about translator and state changes of the properties it observes. Holds a strong
    // reference to each observed property and removes itself from all of them when destroyed.
    class Observer : public virtual zul::Irefcounted
    {
    public:
        Observer() = default;
        Observer(const Observer&) = delete;
        Observer& operator=(const Observer&) = delete;
        ~Observer() override;

        virtual void translatorChanged(Property* property, Translator* translator);
        virtual void stateChanged(Property* property);

        // The properties this observer is registered with (a snapshot).
        std::vector<zul::refptr<Property>> observedProperties() const;

    private:
        friend class Property;
        // Stops observing every property (used by destructors of derived classes that must stop
        // hearing about changes before their own members go).
        void removeFromAllProperties();

        mutable std::mutex m_observedMutex;
        std::vector<zul::refptr<Property>> m_observed;
    };

    // Created by the state map only.
    Property(std::string path, TranslatorFactory* factory, StateMap* map);
    ~Property() override;

    // ---- Virtual operations
    // ----------------------------------------------------------------------- The translator, null
    // while the property has no value kind.
    virtual zul::refptr<Translator> translator() const;
    // Type code of the current state, -1 without translator.
    virtual int32_t getType() const;
    // The path the property answers for.
    virtual const std::string getPath() const;
    // Offers a full state through the filters; true when accepted.
    virtual bool requestState(const State& state, bool announce);
    // Offers a change request (or applies a meta request); true when accepted.
    virtual bool requestChange(const State& change, bool announce);
    // immediate: store and notify. Otherwise only brings the translator in line with the state's
    // kind (installing it seeded with the state), telling nobody about the value.
    virtual void set(const State& state, bool immediate);
    // Tells the observers (and then the translator's Qt signal) that the state changed.
    virtual void notifyStateChanged();
    virtual void setNotifyOnIdleThread(bool flag);
    // Tells the observers the current translator.
    virtual void notifyTranslatorChanged();
    // Stores `state` (replacing the translator when the kind changed) and notifies, or queues the
    // notification for the idle thread.
    virtual void notify(const State& state, int32_t previousType);

    // ---- Other operations
    // --------------------------------------------------------------------------- The current state
    // (invalid without translator).
    State getState() const;
    // requestState(state, true).
    bool setState(const State& state);

    void addObserver(Observer* observer);
    void removeObserver(Observer* observer);
    void addFilter(Filter* filter);
    void removeFilter(Filter* filter);

    template <class T>
    zul::refptr<T> translatorAs() const
    {
        zul::refptr<Translator> t = translator();
        return zul::refptr<T>(dynamic_cast<T*>(t.get()));
    }

    // The factory's translator for `type`, or null (refused off the idle thread).
    zul::refptr<Translator> createTranslator(int32_t type);
    // Walks the filters; true when all accept.
    bool runFilters(StateChannel::MessageType type, const State& state);

    // The property's own path (not redirected).
    const std::string& path() const { return m_path; }
    zul::refptr<StateMap> stateMap() const;
    zul::refptr<TranslatorFactory> translatorFactory() const { return m_factory; }
    bool notifyOnIdleThread() const { return m_notifyOnIdleThread.load(std::memory_order_relaxed); }

    // Access count, kept by the state map.
    int32_t accessCount() const { return m_accessCount.load(std::memory_order_relaxed); }
    void incrementAccessCount() { m_accessCount.fetch_add(1, std::memory_order_relaxed); }

    // The meta record (type -10, 12 bytes) and its fields.
    State metaRecord() const;
    int32_t filterCount() const;
    int32_t linkCount() const;
    bool isListed() const;
    bool secondAttribute() const;

    // Number of filter entries currently installed.
    int filterEntries() const;
    // Number of observer entries currently registered.
    int observerEntries() const;

protected:
    // Replaces the translator slot under the lock; the old translator is released outside it.
    void installTranslator(const zul::refptr<Translator>& translator);
    // Installs the translator for the state's kind, seeded with the state, and logs when a kind
    // has no translator. `where` names the caller in the warning.
    void replaceTranslatorFor(const State& state, const char* where);
    SpinLock& lock() const { return m_lock; }
    // Strong references to the observers that still exist, in registration order, copied under
    // the lock (for notifications made outside it).
    std::vector<zul::refptr<Observer>> liveObservers() const;

private:
    struct ObserverEntry
    {
        zul::weakptr<Observer> weak;
        Observer* key; // identity only; never dereferenced
    };
    struct FilterEntry
    {
        zul::weakptr<Filter> weak;
        Filter* key; // identity only; never dereferenced
    };

    std::vector<ObserverEntry> observerSnapshot() const;
    void notifyObservers(StateMap* map);
    void changeMetaFilterCount(int32_t delta);
    void sendMetaFilterRequest(int32_t delta);

    // The map, held weakly through its counted base (it is always a StateMap).
    zul::weakptr<zul::refcounted> m_stateMap;
    std::vector<FilterEntry> m_filters;
    std::vector<ObserverEntry> m_observers;
    zul::refptr<TranslatorFactory> m_factory;
    zul::refptr<Translator> m_translator;
    const std::string m_path;
    std::atomic<int32_t> m_accessCount{0};
    mutable SpinLock m_lock;
    std::atomic<bool> m_notifyOnIdleThread{false};
    State m_metaRecord;
};

Q_DECLARE_METATYPE(zul::refptr<Property>)
Q_DECLARE_METATYPE(Property*)
