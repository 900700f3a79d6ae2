#include "statemap/tree/StateMap.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/Translator.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

// ---- Path table
// -------------------------------------------------------------------------------------
//
// Lookups of existing paths take no lock: readers load the current bucket array, walk a chain of
// immutable links and read the entry's value atomically. Inserting, replacing and removing are
// serialised by a mutex. A property that leaves the table (removed or replaced by a redirect
// property) is kept alive until the map goes, so that a pointer a reader has just found, or that
// getProperty handed out, never dangles. Bucket arrays that were outgrown are kept as well (their
// total size is bounded by the current one).
class StateMap::PathTable
{
public:
    struct Entry
    {
        Entry(const std::string& k, size_t h) : key(k), hash(h) {}
        const std::string key;
        const size_t hash;
        std::atomic<Property*> value{nullptr}; // holds one reference while non-null
    };

    PathTable() { m_current.store(makeBuckets(1024), std::memory_order_release); }

    ~PathTable()
    {
        for (const auto& entry : m_entries) {
            if (Property* p = entry->value.load(std::memory_order_acquire))
                zul::refptr<Property>(p, zul::adoptRef);
        }
    }

    Property* find(const std::string& path) const
    {
        const Entry* e = findEntry(m_current.load(std::memory_order_acquire), path, hashOf(path));
        return e ? e->value.load(std::memory_order_acquire) : nullptr;
    }

    // Returns the property of the path. When the slot is empty, or when `keep` refuses the one in
    // it, `make` creates a new one (which the table retains) and `created` is set.
    template <class Keep, class Make>
    Property* findOrInsert(const std::string& path, Keep keep, Make make, bool& created)
    {
        created = false;
        std::lock_guard<std::mutex> guard(m_writeMutex);
        const size_t h = hashOf(path);
        Buckets* buckets = m_current.load(std::memory_order_relaxed);
        Entry* e = findEntry(buckets, path, h);
        if (e) {
            Property* existing = e->value.load(std::memory_order_relaxed);
            if (existing && keep(existing))
                return existing;
            Property* fresh = make();
            retainForTable(fresh);
            e->value.store(fresh, std::memory_order_release);
            retire(existing);
            created = true;
            return fresh;
        }
        Property* fresh = make();
        retainForTable(fresh);
        m_entries.push_back(std::make_unique<Entry>(path, h));
        Entry* entry = m_entries.back().get();
        entry->value.store(fresh, std::memory_order_relaxed);
        link(buckets, entry);
        if (m_entries.size() > buckets->mask + 1)
            grow();
        created = true;
        return fresh;
    }

    void remove(const std::string& path)
    {
        std::lock_guard<std::mutex> guard(m_writeMutex);
        Entry* e = findEntry(m_current.load(std::memory_order_relaxed), path, hashOf(path));
        if (!e)
            return;
        retire(e->value.exchange(nullptr, std::memory_order_acq_rel));
    }

    std::vector<zul::refptr<Property>> snapshot() const
    {
        std::lock_guard<std::mutex> guard(m_writeMutex);
        std::vector<zul::refptr<Property>> result;
        result.reserve(m_entries.size());
        for (const auto& entry : m_entries) {
            if (Property* p = entry->value.load(std::memory_order_acquire))
                result.emplace_back(p);
        }
        return result;
    }

    size_t size() const
    {
        std::lock_guard<std::mutex> guard(m_writeMutex);
        size_t n = 0;
        for (const auto& entry : m_entries)
            n += entry->value.load(std::memory_order_relaxed) ? 1 : 0;
        return n;
    }

private:
    struct Link
    {
        Entry* entry;
        Link* next;
    };
    struct Buckets
    {
        explicit Buckets(size_t count) : mask(count - 1), heads(new std::atomic<Link*>[count])
        {
            for (size_t i = 0; i < count; ++i)
                heads[i].store(nullptr, std::memory_order_relaxed);
        }
        const size_t mask;
        std::unique_ptr<std::atomic<Link*>[]> heads;
        std::vector<std::unique_ptr<Link>> links;
    };

    static size_t hashOf(const std::string& path) { return std::hash<std::string>()(path); }

    static Entry* findEntry(const Buckets* buckets, const std::string& path, size_t h)
    {
        for (Link* l = buckets->heads[h & buckets->mask].load(std::memory_order_acquire); l;
             l = l->next) {
            if (l->entry->hash == h && l->entry->key == path)
                return l->entry;
        }
        return nullptr;
    }

    static void link(Buckets* buckets, Entry* entry)
    {
        std::atomic<Link*>& head = buckets->heads[entry->hash & buckets->mask];
        buckets->links.push_back(
            std::make_unique<Link>(Link{entry, head.load(std::memory_order_relaxed)}));
        head.store(buckets->links.back().get(), std::memory_order_release);
    }

    Buckets* makeBuckets(size_t count)
    {
        m_allBuckets.push_back(std::make_unique<Buckets>(count));
        return m_allBuckets.back().get();
    }

    void grow()
    {
        Buckets* old = m_current.load(std::memory_order_relaxed);
        Buckets* bigger = makeBuckets((old->mask + 1) * 4);
        for (const auto& entry : m_entries)
            link(bigger, entry.get());
        m_current.store(bigger, std::memory_order_release);
        // Readers that still walk `old` find every entry they could find before; entries added
        // later are found in `bigger` or, after a miss, under the write mutex.
    }

    static void retainForTable(Property* p) { zul::refptr<Property>(p).detach(); }

    void retire(Property* p)
    {
        if (p)
            m_retired.emplace_back(p, zul::adoptRef);
    }

    std::atomic<Buckets*> m_current{nullptr};
    mutable std::mutex m_writeMutex;
    std::vector<std::unique_ptr<Entry>> m_entries; // in order of first use
    std::vector<std::unique_ptr<Buckets>> m_allBuckets;
    std::vector<zul::refptr<Property>> m_retired;
};

// ---- Helpers
// --------------------------------------------------------------------------------------------

namespace {

// Names of a child-list payload (type 6), read with every length checked against the payload.
std::vector<std::string> childListNames(const State& state)
{
    std::vector<std::string> names;
    const uint8_t* p = state.data();
    const int64_t size = state.size();
    if (!p || size < 4)
        return names;
    const int32_t count = state.read<int32_t>(0);
    int64_t at = 4;
    for (int32_t i = 0; i < count; ++i) {
        if (at + 4 > size)
            break;
        const int32_t nameSize = state.read<int32_t>(static_cast<int>(at));
        at += 4;
        if (nameSize < 0 || at + nameSize + 4 > size)
            break;
        const char* name = reinterpret_cast<const char*>(p + at);
        names.emplace_back(name, strnlen(name, static_cast<size_t>(nameSize)));
        at += nameSize;
        const int32_t typeSize = state.read<int32_t>(static_cast<int>(at));
        at += 4;
        if (typeSize < 0 || at + typeSize > size)
            break;
        at += typeSize;
    }
    return names;
}

void putInt(char* at, int32_t value)
{
    std::memcpy(at, &value, 4);
}

} // namespace

// ---- StateMap
// --------------------------------------------------------------------------------------------

StateMap::StateMap(TranslatorFactory* factory)
    : m_table(std::make_unique<PathTable>()), m_factory(factory)
{
    registerStateMetaType();
}

StateMap::~StateMap()
{
    setDeSerializer(zul::refptr<StateDeSerializerBase>());
    {
        std::lock_guard<std::mutex> guard(m_deferredMutex);
        m_deferred.clear();
    }
    m_factory.reset();
    m_table.reset();
}

Property* StateMap::getProperty(const std::string& path)
{
    if (Property* p = m_table->find(path))
        return p;
    bool created = false;
    Property* p = m_table->findOrInsert(
        path, [](Property*) { return true; },
        [&] { return new Property(path, m_factory.get(), this); }, created);
    if (created)
        forward(Register, path, State());
    return p;
}

RedirectProperty* StateMap::getRedirectProperty(const std::string& path)
{
    if (auto* redirect = dynamic_cast<RedirectProperty*>(m_table->find(path)))
        return redirect;
    bool created = false;
    Property* p = m_table->findOrInsert(
        path,
        [](Property* existing) { return dynamic_cast<RedirectProperty*>(existing) != nullptr; },
        [&]() -> Property* { return new RedirectProperty(path, m_factory.get(), this); }, created);
    if (created)
        forward(Register, path, State());
    return static_cast<RedirectProperty*>(p);
}

zul::refptr<Property> StateMap::findProperty(const std::string& path) const
{
    return zul::refptr<Property>(m_table->find(path));
}

std::vector<zul::refptr<Property>> StateMap::properties() const
{
    return m_table->snapshot();
}

size_t StateMap::propertyCount() const
{
    return m_table->size();
}

bool StateMap::setState(const std::string& path, const State& state)
{
    zul::refptr<Property> property(getProperty(path));
    return property->requestState(state, property->filterCount() > 0);
}

void StateMap::request(const std::string& path, const State& change)
{
    zul::refptr<Property> property(getProperty(path));
    property->requestChange(change, property->filterCount() > 0);
}

void StateMap::getState(const std::string& path, State& out)
{
    zul::refptr<Property> property(getProperty(path));
    property->incrementAccessCount();
    out = property->getState();
}

void StateMap::set(const std::string& path, const State& state)
{
    zul::refptr<Property> property(getProperty(path));
    if (property->getType() == State::InvalidType)
        property->incrementAccessCount();
    property->set(state, true);
}

void StateMap::send(MessageType kind, Property* property, const State& state)
{
    // Without a link only a set message has an effect (it is applied here); skip building the
    // path for the others.
    if (!link() && kind != Set)
        return;
    forward(kind, property->getPath(), state);
}

void StateMap::onPropertyChanged(Property* property, const State& state)
{
    if (!property)
        return;
    const bool hasFilters = property->filterCount() > 0;
    if (hasFilters && !property->runFilters(Set, state))
        return;
    const bool linked = property->linkCount() > 0;
    if (!hasFilters && linked) {
        send(linkSets() ? Set : Changed, property, state);
        return;
    }
    property->set(state, true);
    send(linkSets() && linked ? Set : Changed, property, state);
}

void StateMap::onStateRequested(Property* property, const State& change)
{
    if (!property)
        return;
    if (change.type() == State::MetaFilterCountRequest ||
        change.type() == State::MetaAttributesRequest) {
        send(Request, property, change);
        return;
    }
    const bool hasFilters = property->filterCount() > 0;
    if (hasFilters && !property->runFilters(Request, change))
        return;
    if (property->accessCount() == 0 && link())
        send(Changed, property, property->getState());
    const State current = property->getState();
    send(Request, property, change);
    if (linkSets() && property->linkCount() > 0)
        return;
    zul::refptr<Translator> t = property->translator();
    if (!t)
        return;
    const State next = t->applyRequest(current, change);
    if (hasFilters && !property->runFilters(Set, next))
        return;
    property->set(next, true);
}

void StateMap::announce(Property* property, const State& state)
{
    if (!property || !link())
        return;
    sendStateChanged(property->getPath(), state);
}

void StateMap::removeProperty(const std::string& path)
{
    m_table->remove(path);
}

void StateMap::sendStateChanged(const std::string& path, const State& state)
{
    forward(Changed, path, state);
}

void StateMap::sendSetState(const std::string& path, const State& state)
{
    forward(Set, path, state);
}

void StateMap::sendRequest(const std::string& path, const State& change)
{
    forward(Request, path, change);
}

void StateMap::forward(MessageType kind, const std::string& path, const State& state)
{
    Link* sink = link();
    if (!sink) {
        if (kind == Set)
            setState(path, state);
        return;
    }
    // One buffer per thread, grown when needed and reused, so that messages from several threads
    // never share a buffer.
    thread_local std::vector<char> buffer;
    const int32_t pathLength = static_cast<int32_t>(path.size());
    const int32_t payloadSize = kind == Register ? 0 : std::max<int32_t>(0, state.size());
    const int32_t length = kind == Register ? pathLength + 8 : pathLength + payloadSize + 16;
    if (buffer.size() < static_cast<size_t>(length) + 4)
        buffer.resize(static_cast<size_t>(length) + 4);
    char* out = buffer.data();
    putInt(out, length);
    putInt(out + 4, kind);
    putInt(out + 8, pathLength);
    if (pathLength)
        std::memcpy(out + 12, path.data(), static_cast<size_t>(pathLength));
    if (kind != Register) {
        putInt(out + 12 + pathLength, state.type());
        putInt(out + 16 + pathLength, payloadSize);
        if (payloadSize && state.data())
            std::memcpy(out + 20 + pathLength, state.data(), static_cast<size_t>(payloadSize));
    }
    sink->write(out, length + 4);
}

zul::refptr<Property> StateMap::loadState(const std::string& path, const State& initial, bool force)
{
    zul::refptr<Property> property(getProperty(path));
    if (!force) {
        if (zul::refptr<StateDeSerializerBase> reader = deSerializer()) {
            if (reader->restoreOnCreate(path, initial))
                return property;
        }
    }
    if (force || property->getType() != initial.type())
        property->setState(initial);
    return property;
}

bool StateMap::readState(const std::string& path, const State& defaultState)
{
    zul::refptr<StateDeSerializerBase> reader = deSerializer();
    return reader && reader->restoreOnCreate(path, defaultState);
}

bool StateMap::writeStatisticsTo(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setCodec("UTF-8");
    out << "Properties without a translor:\n\n";
    for (const zul::refptr<Property>& property : properties()) {
        if (!property->translator())
            out << QStringLiteral("\t%1\n").arg(QString::fromStdString(property->path()));
    }
    out << "Properties without a translor END";
    out.flush();
    return file.error() == QFileDevice::NoError;
}

void StateMap::writeStatistics()
{
    writeStatisticsTo(QCoreApplication::applicationDirPath() +
                      QStringLiteral("/StateMapStatistics.txt"));
}

bool StateMap::deferNotification(Property* property)
{
    if (!property || !property->notifyOnIdleThread())
        return false;
    if (isIdleThread())
        return false;
    std::lock_guard<std::mutex> guard(m_deferredMutex);
    m_deferred.emplace_back(property);
    return true;
}

int StateMap::processDeferredNotifications()
{
    std::vector<zul::refptr<Property>> queued;
    {
        std::lock_guard<std::mutex> guard(m_deferredMutex);
        queued.swap(m_deferred);
    }
    for (const zul::refptr<Property>& property : queued)
        property->notifyStateChanged();
    return static_cast<int>(queued.size());
}

size_t StateMap::deferredCount() const
{
    std::lock_guard<std::mutex> guard(m_deferredMutex);
    return m_deferred.size();
}

QVariant StateMap::getValue(const std::string& path) const
{
    Property* property = m_table->find(path);
    if (!property)
        return QVariant();
    zul::refptr<Translator> t = property->translator();
    if (!t)
        return QVariant();
    return QVariant(static_cast<const Translator*>(t.get())->toString());
}

QString StateMap::getString(const std::string& path)
{
    const State state = getProperty(path)->getState();
    if (state.type() != 8 || state.size() < 3 || !state.data())
        return QString();
    const char* text = reinterpret_cast<const char*>(state.data());
    return QString::fromUtf8(
        text, static_cast<int>(strnlen(text, static_cast<size_t>(state.size() - 2))));
}

bool StateMap::dumpTree(QTextStream& stream, const std::string& path)
{
    const std::string node = (!path.empty() && path.back() == '/') ? path : path + "/";
    const std::string propertyPath = node.substr(0, node.size() - 1);
    if (zul::refptr<Property> property = findProperty(propertyPath)) {
        if (zul::refptr<Translator> t = property->translator()) {
            stream << QString::fromStdString(propertyPath) << '\t'
                   << static_cast<const Translator*>(t.get())->toString() << '\n';
        }
        return true;
    }
    zul::refptr<Property> children = findProperty(node + "children");
    if (!children)
        return true;
    const State list = children->getState();
    if (list.type() != 6)
        return false;
    for (const std::string& name : childListNames(list)) {
        if (!dumpTree(stream, node + name + "/"))
            return false;
    }
    return true;
}

bool StateMap::dumpToFile(const QString& fileName, const std::string& path)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    return dumpTree(stream, path);
}

void StateMap::setDeSerializer(zul::refptr<StateDeSerializerBase> deSerializer)
{
    zul::refptr<StateDeSerializerBase> old;
    {
        std::lock_guard<std::mutex> guard(m_deSerializerMutex);
        old = std::move(m_deSerializer);
        m_deSerializer = std::move(deSerializer);
        m_hasDeSerializer.store(static_cast<bool>(m_deSerializer), std::memory_order_release);
    }
}

zul::refptr<StateDeSerializerBase> StateMap::deSerializer() const
{
    std::lock_guard<std::mutex> guard(m_deSerializerMutex);
    return m_deSerializer;
}

void StateMap::setIdleThread(Qt::HANDLE thread)
{
    m_idleThread.store(thread, std::memory_order_release);
    if (thread)
        addKnownThread(thread);
}

bool StateMap::isIdleThread() const
{
    const Qt::HANDLE idle = idleThread();
    return idle && idle == QThread::currentThreadId();
}

void StateMap::addKnownThread(Qt::HANDLE thread)
{
    std::lock_guard<std::mutex> guard(m_threadsMutex);
    if (std::find(m_knownThreads.begin(), m_knownThreads.end(), thread) == m_knownThreads.end())
        m_knownThreads.push_back(thread);
}

std::vector<Qt::HANDLE> StateMap::knownThreads() const
{
    std::lock_guard<std::mutex> guard(m_threadsMutex);
    return m_knownThreads;
}
