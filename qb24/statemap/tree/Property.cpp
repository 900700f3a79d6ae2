#include "statemap/tree/Property.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/tree/PropertyFilter.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QThread>

#include <algorithm>

namespace {

State makeMetaRequest(int32_t type, const void* bytes, int32_t size)
{
    uint8_t* p = nullptr;
    State s(type, size, p);
    std::memcpy(p, bytes, static_cast<size_t>(size));
    return s;
}

} // namespace

// ---- Property::Observer -------------------------------------------------------------------------

Property::Observer::~Observer()
{
    removeFromAllProperties();
}

void Property::Observer::translatorChanged(Property*, Translator*) {}

void Property::Observer::stateChanged(Property*) {}

std::vector<zul::refptr<Property>> Property::Observer::observedProperties() const
{
    std::lock_guard<std::mutex> guard(m_observedMutex);
    return m_observed;
}

void Property::Observer::removeFromAllProperties()
{
    for (;;) {
        zul::refptr<Property> property;
        {
            std::lock_guard<std::mutex> guard(m_observedMutex);
            if (m_observed.empty())
                return;
            property = m_observed.front();
        }
        property->removeObserver(this);
        // removeObserver drops the entry; make sure the walk ends even if it was not registered.
        zul::refptr<Property> dropped;
        {
            std::lock_guard<std::mutex> guard(m_observedMutex);
            if (!m_observed.empty() && m_observed.front() == property) {
                dropped = std::move(m_observed.front());
                m_observed.erase(m_observed.begin());
            }
        }
    }
}

// ---- Property
// -----------------------------------------------------------------------------------------

Property::Property(std::string path, TranslatorFactory* factory, StateMap* map)
    : m_stateMap(static_cast<zul::refcounted*>(map)), m_factory(factory), m_path(std::move(path))
{
    uint8_t* p = nullptr;
    m_metaRecord = State(State::MetaRecordType, 12, p);
    std::memset(p, 0, 12);
}

Property::~Property() = default;

zul::refptr<Translator> Property::translator() const
{
    SpinLock::Locker locker(m_lock);
    return m_translator;
}

int32_t Property::getType() const
{
    zul::refptr<Translator> t = translator();
    return t ? t->getType() : State::InvalidType;
}

const std::string Property::getPath() const
{
    return m_path;
}

zul::refptr<StateMap> Property::stateMap() const
{
    zul::refptr<zul::refcounted> map = m_stateMap.lock();
    return zul::refptr<StateMap>(static_cast<StateMap*>(map.detach()), zul::adoptRef);
}

State Property::getState() const
{
    zul::refptr<Translator> t = translator();
    return t ? t->getState() : State();
}

bool Property::setState(const State& state)
{
    return requestState(state, true);
}

void Property::installTranslator(const zul::refptr<Translator>& translator)
{
    zul::refptr<Translator> old;
    {
        SpinLock::Locker locker(m_lock);
        old = std::move(m_translator);
        m_translator = translator;
    }
    // The old translator is released here, outside the lock.
}

zul::refptr<Translator> Property::createTranslator(int32_t type)
{
    if (zul::refptr<StateMap> map = stateMap()) {
        const Qt::HANDLE idle = map->idleThread();
        if (idle && idle != QThread::currentThreadId()) {
            qCCritical(lcStatemap()).noquote()
                << QStringLiteral(
                       "The Property (%1) tries to create a new Translator in a different "
                       "Thread than the idle Thread!!!")
                       .arg(QString::fromStdString(m_path));
            return zul::refptr<Translator>();
        }
    }
    if (!m_factory)
        return zul::refptr<Translator>();
    return zul::refptr<Translator>(m_factory->createTranslator(this, type));
}

void Property::replaceTranslatorFor(const State& state, const char* where)
{
    zul::refptr<Translator> t = createTranslator(state.type());
    // Seeded before it is installed, so that no reader sees the new translator without a value.
    if (t)
        t->replaceState(state);
    installTranslator(t);
    if (!t && state.type() != State::InvalidType)
        qCWarning(lcStatemap()) << where << "no valid Translator found";
}

void Property::set(const State& state, bool immediate)
{
    const int32_t previous = getType();
    if (immediate) {
        notify(state, previous);
        return;
    }
    if (previous == state.type())
        return;
    replaceTranslatorFor(state, "virtual void Property::set(const State&, bool)");
    notifyTranslatorChanged();
}

void Property::notify(const State& state, int32_t previousType)
{
    const bool kindChanged = previousType != state.type();
    if (kindChanged) {
        replaceTranslatorFor(state, "virtual void Property::notify(const State&, int)");
    } else {
        zul::refptr<Translator> own;
        {
            SpinLock::Locker locker(m_lock);
            own = m_translator;
        }
        if (own)
            own->replaceState(state);
    }
    if (kindChanged)
        notifyTranslatorChanged();

    zul::refptr<StateMap> map = stateMap();
    if (map && map->deferNotification(this))
        return;
    notifyObservers(map.get());
}

std::vector<Property::ObserverEntry> Property::observerSnapshot() const
{
    SpinLock::Locker locker(m_lock);
    return m_observers;
}

std::vector<zul::refptr<Property::Observer>> Property::liveObservers() const
{
    const std::vector<ObserverEntry> entries = observerSnapshot();
    std::vector<zul::refptr<Observer>> result;
    result.reserve(entries.size());
    for (const ObserverEntry& entry : entries) {
        if (zul::refptr<Observer> observer = entry.weak.lock())
            result.push_back(std::move(observer));
    }
    return result;
}

void Property::notifyStateChanged()
{
    zul::refptr<StateMap> map = stateMap();
    notifyObservers(map.get());
}

void Property::notifyObservers(StateMap* map)
{
    // While a state document is being applied, changes reach the translators silently.
    if (map && map->hasDeSerializer())
        return;
    const std::vector<ObserverEntry> observers = observerSnapshot();
    for (const ObserverEntry& entry : observers) {
        if (zul::refptr<Observer> observer = entry.weak.lock())
            observer->stateChanged(this);
    }
    if (map && map->translatorSignals()) {
        if (zul::refptr<Translator> t = translator())
            t->onStateChanged();
    }
}

void Property::notifyTranslatorChanged()
{
    const std::vector<ObserverEntry> observers = observerSnapshot();
    if (observers.empty())
        return;
    zul::refptr<Translator> t = translator();
    for (const ObserverEntry& entry : observers) {
        if (zul::refptr<Observer> observer = entry.weak.lock())
            observer->translatorChanged(this, t.get());
    }
}

void Property::setNotifyOnIdleThread(bool flag)
{
    m_notifyOnIdleThread.store(flag, std::memory_order_relaxed);
}

bool Property::requestState(const State& state, bool announce)
{
    const int32_t previous = getType();
    zul::refptr<StateMap> map = stateMap();
    if (runFilters(StateChannel::Set, state)) {
        if (announce && map)
            map->announce(this, state);
        notify(state, previous);
        return true;
    }
    if (map)
        map->announce(this, state);
    return false;
}

bool Property::requestChange(const State& change, bool announce)
{
    if (change.type() == State::MetaFilterCountRequest ||
        change.type() == State::MetaAttributesRequest) {
        SpinLock::Locker locker(m_lock);
        State copy = State::deepCopy(m_metaRecord);
        uint8_t* p = const_cast<uint8_t*>(copy.data());
        if (change.type() == State::MetaFilterCountRequest) {
            const int32_t count = copy.read<int32_t>(0) + change.read<int32_t>(0);
            std::memcpy(p, &count, 4);
        } else {
            p[8] = change.read<uint8_t>(0);
            p[9] = change.read<uint8_t>(1);
        }
        m_metaRecord = copy;
        return true;
    }

    // A request needs a kind to apply it to; a property without translator rejects it.
    zul::refptr<Translator> t = translator();
    if (!t)
        return false;
    if (!runFilters(StateChannel::Request, change)) {
        if (zul::refptr<StateMap> map = stateMap())
            map->announce(this, change);
        return false;
    }
    const State next = t->applyRequest(getState(), change);
    return requestState(next, announce);
}

bool Property::runFilters(StateChannel::MessageType type, const State& state)
{
    zul::refptr<Translator> t = translator();
    if (!t)
        return true;
    std::vector<FilterEntry> filters;
    {
        SpinLock::Locker locker(m_lock);
        if (m_filters.empty())
            return true;
        filters = m_filters;
    }
    for (const FilterEntry& entry : filters) {
        zul::refptr<Filter> filter = entry.weak.lock();
        if (!filter)
            continue;
        if (!filter->checkStateOperation(type, state)) {
            t->onStateRejected();
            return false;
        }
    }
    return true;
}

void Property::addObserver(Observer* observer)
{
    if (!observer)
        return;
    {
        SpinLock::Locker locker(m_lock);
        for (auto it = m_observers.begin(); it != m_observers.end(); ++it) {
            if (it->key != observer)
                continue;
            if (it->weak.get())
                return;
            // A stale entry of a destroyed observer at the same address.
            m_observers.erase(it);
            break;
        }
        m_observers.push_back(ObserverEntry{zul::weakptr<Observer>(observer), observer});
        std::lock_guard<std::mutex> guard(observer->m_observedMutex);
        observer->m_observed.push_back(zul::refptr<Property>(this));
    }
    zul::refptr<Translator> t = translator();
    if (t && t->getType() != State::InvalidType) {
        observer->translatorChanged(this, t.get());
        observer->stateChanged(this);
    }
}

void Property::removeObserver(Observer* observer)
{
    if (!observer)
        return;
    zul::refptr<Property> hold(this);
    zul::refptr<Property> dropped;
    {
        SpinLock::Locker locker(m_lock);
        auto it = std::find_if(m_observers.begin(), m_observers.end(),
                               [observer](const ObserverEntry& e) { return e.key == observer; });
        if (it != m_observers.end())
            m_observers.erase(it);
        std::lock_guard<std::mutex> guard(observer->m_observedMutex);
        auto& observed = observer->m_observed;
        auto own = std::find_if(observed.begin(), observed.end(),
                                [this](const zul::refptr<Property>& p) { return p.get() == this; });
        if (own != observed.end()) {
            dropped = std::move(*own);
            observed.erase(own);
        }
    }
}

void Property::changeMetaFilterCount(int32_t delta)
{
    SpinLock::Locker locker(m_lock);
    State copy = State::deepCopy(m_metaRecord);
    const int32_t count = copy.read<int32_t>(0) + delta;
    std::memcpy(const_cast<uint8_t*>(copy.data()), &count, 4);
    m_metaRecord = copy;
}

void Property::sendMetaFilterRequest(int32_t delta)
{
    if (zul::refptr<StateMap> map = stateMap())
        map->onStateRequested(this, makeMetaRequest(State::MetaFilterCountRequest, &delta, 4));
}

void Property::addFilter(Filter* filter)
{
    if (!filter)
        return;
    SpinLock::Locker locker(m_lock);
    for (auto it = m_filters.begin(); it != m_filters.end(); ++it) {
        if (it->key != filter)
            continue;
        if (it->weak.get())
            return;
        m_filters.erase(it);
        break;
    }
    m_filters.push_back(FilterEntry{zul::weakptr<Filter>(filter), filter});
    filter->setProperty(this);
    changeMetaFilterCount(+1);
    sendMetaFilterRequest(+1);
}

void Property::removeFilter(Filter* filter)
{
    if (!filter)
        return;
    SpinLock::Locker locker(m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(),
                           [filter](const FilterEntry& e) { return e.key == filter; });
    if (it == m_filters.end())
        return;
    m_filters.erase(it);
    changeMetaFilterCount(-1);
    sendMetaFilterRequest(-1);
}

State Property::metaRecord() const
{
    SpinLock::Locker locker(m_lock);
    return m_metaRecord;
}

int32_t Property::filterCount() const
{
    return metaRecord().read<int32_t>(0);
}

int32_t Property::linkCount() const
{
    return metaRecord().read<int32_t>(4);
}

bool Property::isListed() const
{
    return metaRecord().read<uint8_t>(8) != 0;
}

bool Property::secondAttribute() const
{
    return metaRecord().read<uint8_t>(9) != 0;
}

int Property::filterEntries() const
{
    SpinLock::Locker locker(m_lock);
    return static_cast<int>(m_filters.size());
}

int Property::observerEntries() const
{
    SpinLock::Locker locker(m_lock);
    return static_cast<int>(m_observers.size());
}
