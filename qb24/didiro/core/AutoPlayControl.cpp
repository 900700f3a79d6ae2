#include "didiro/core/AutoPlayControl.h"

#include "didiro/Configuration.h"
#include "didiro/core/CollectionControllerInterface.h"
#include "didiro/core/LibraryControllerInterface.h"
#include "didiro/deck/DeckProperties.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "statemap/base/weakptr.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QFile>
#include <QMetaObject>
#include <QThread>

const char* const AutoPlayControl::PrepareListName = "Prepare";

namespace {

// The kind of a track row that auto play loads (a file track).
constexpr int kFileTrackType = 1;
// "TrackLoadSource" of a load started by auto play.
constexpr int kAutoPlayLoadSource = 2;

} // namespace

AutoPlayControl::AutoPlayControl(StateNode* parent, StateMap* stateMap, LibrarianController*)
    : RefcountedStateNode(parent, "AutoPlay", stateMap), m_idleContext(new QObject)
{
    incrementRefCount();
    m_pool.setMaxThreadCount(1);
    m_deckCount = stateMap ? int(Configuration::numberOfDecks(stateMap)) : 0;
    m_pending.resize(size_t(m_deckCount));
    m_previous.resize(size_t(m_deckCount));
    for (int d = 0; d < m_deckCount; ++d) {
        m_progress.push_back(createProperty(
            "AdvanceProgress" + std::to_string(d + 1),
            State::createNormalizedFloatWithCurve("%.0f", 0, 0, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f),
            Force));
    }
    if (stateMap) {
        for (int d = 0; d < m_deckCount; ++d) {
            m_rejected.emplace_back(stateMap->getProperty(deckPath(d, "RejectedContentFlash")));
            m_rejected.back()->addObserver(this);
        }
        m_autoPlay = zul::refptr<Property>(
            stateMap->getProperty("/Client/Preferences/Profile/Application/AutoPlay"));
        m_autoPlay->addObserver(this);
        m_focusArea = zul::refptr<Property>(stateMap->getProperty("/Qml/ControlFocus/FocusArea"));
        m_collections =
            zul::refptr<Property>(stateMap->getProperty("/Client/Librarian/Collections"));
        // The list's own "CurrentIndex" when the library made one already (a redirect put in its
        // place would cut the list off from the map), else a redirect to the list followed.
        const std::string index = "/Client/Librarian/Collection/CurrentIndex";
        m_collectionIndex = stateMap->findProperty(index);
        if (!m_collectionIndex)
            m_collectionIndex = zul::refptr<Property>(stateMap->getRedirectProperty(index));
        if (m_collectionIndex)
            m_collectionIndex->addObserver(this);
    }
    updateCollection();
    decrementRefCount();
}

AutoPlayControl::~AutoPlayControl()
{
    for (const zul::refptr<Property>& p : m_rejected) {
        if (p)
            p->removeObserver(this);
    }
    if (m_autoPlay)
        m_autoPlay->removeObserver(this);
    if (m_collectionIndex)
        m_collectionIndex->removeObserver(this);
    // An advance still on the pool uses the members: it ends first.
    m_pool.waitForDone();
    QThread* owner = m_idleContext->thread();
    if (owner && owner != QThread::currentThread() && owner->isRunning())
        m_idleContext->deleteLater();
    else
        delete m_idleContext;
}

void AutoPlayControl::setLibraryController(
    const std::shared_ptr<LibraryControllerInterface>& library)
{
    m_library = library;
    updateCollection();
}

std::string AutoPlayControl::deckPath(int deckIndex, const char* name) const
{
    return "/Didiro/Deck" + std::to_string(deckIndex + 1) + "/" + name;
}

void AutoPlayControl::setProgress(int deckIndex, float value)
{
    if (deckIndex < 0 || deckIndex >= int(m_progress.size()) || !m_progress[size_t(deckIndex)])
        return;
    if (zul::refptr<NormalizedFloatTranslator> t =
            m_progress[size_t(deckIndex)]->translatorAs<NormalizedFloatTranslator>())
        t->setValue(value, 0, 0);
}

void AutoPlayControl::waitForAdvances()
{
    m_pool.waitForDone();
}

// ---- The list followed --------------------------------------------------------------------------

void AutoPlayControl::updateCollection()
{
    std::shared_ptr<LibraryControllerInterface> library = m_library.lock();
    std::shared_ptr<CollectionControllerInterface> followed =
        library ? library->collectionController() : nullptr;
    zul::refptr<StateMap> map = stateMap();
    const QString name = deckprops::text(m_collections);
    const QLatin1String prepare(PrepareListName);
    const bool preparing = Configuration::isPlayerOrConsole(map.get())
                               ? name == prepare
                               : deckprops::text(m_focusArea) == prepare;
    if (preparing && library && library->prepareListController())
        followed = library->prepareListController();

    zul::refptr<Property> index;
    if (followed && map) {
        index = zul::refptr<Property>(map->getProperty(followed->statePath() + "/CurrentIndex"));
        if (auto* redirect = dynamic_cast<RedirectProperty*>(index.get()))
            index = redirect->target();
    }
    const int current = index ? deckprops::integer(index) : -1;
    m_currentIndex.store(current < 0 ? -1 : current);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_collection = followed ? followed->trackCollection() : nullptr;
    m_collectionName = name;
    m_followed = followed;
    m_followedIndex = index;
}

bool AutoPlayControl::isSourceSingleTrackCollection() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_collection && m_collection->isComplete() && m_collection->size() == 1;
}

bool AutoPlayControl::isUsable(const std::shared_ptr<librarian::TrackCollection>& collection,
                               int index, QString* path)
{
    std::shared_ptr<librarian::Track> track = collection->getTrackAt(unsigned(index));
    if (!track)
        return false;
    *path = QString::fromStdString(track->absolutePath());
    return track->trackType.getValue() == kFileTrackType && track->fileFound.getValue() &&
           QFile::exists(*path);
}

// ---- Entries ------------------------------------------------------------------------------------

bool AutoPlayControl::isAutoPlayActive(int deckIndex) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return deckIndex >= 0 && deckIndex < m_deckCount &&
           !m_pending[size_t(deckIndex)].path.isEmpty();
}

void AutoPlayControl::clearEntries(int deckIndex)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (deckIndex < 0 || deckIndex >= m_deckCount)
        return;
    m_pending[size_t(deckIndex)] = Entry();
    m_previous[size_t(deckIndex)] = Entry();
}

// ---- Advancing ----------------------------------------------------------------------------------

void AutoPlayControl::advance(int deckIndex, bool forward, bool forcePlay)
{
    startAdvance(deckIndex, forward, forcePlay);
}

bool AutoPlayControl::startAdvance(int deckIndex, bool forward, bool forcePlay)
{
    if (deckIndex < 0 || deckIndex >= m_deckCount)
        return false;
    if (QThread::currentThread() != m_idleContext->thread()) {
        // Handed to the idle thread without waiting: the caller may be what the idle thread
        // itself waits for.
        queueAdvance(deckIndex, forward, forcePlay);
        return true;
    }
    updateCollection();
    std::shared_ptr<LibraryControllerInterface> library = m_library.lock();
    const bool streaming = library && library->isStreamingCollectionInUse();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_followed || !m_pending[size_t(deckIndex)].path.isEmpty())
            return false;
        if (!m_collection && !streaming)
            return false;
        if (!streaming && m_collection->size() == 0 && !m_collection->isComplete())
            return false;
    }
    m_pool.start([this, deckIndex, forward, forcePlay]() {
        internalAdvance(deckIndex, forward, forcePlay);
    });
    return true;
}

void AutoPlayControl::queueAdvance(int deckIndex, bool forward, bool forcePlay)
{
    const zul::weakptr<AutoPlayControl> weak(this);
    QMetaObject::invokeMethod(
        m_idleContext,
        [weak, deckIndex, forward, forcePlay]() {
            if (zul::refptr<AutoPlayControl> self = weak.lock())
                self->startAdvance(deckIndex, forward, forcePlay);
        },
        Qt::QueuedConnection);
}

bool AutoPlayControl::internalAdvance(int deckIndex, bool forward, bool forcePlay)
{
    if (deckIndex < 0 || deckIndex >= m_deckCount)
        return false;
    const bool playing = deckprops::isOn(zul::refptr<Property>(
        stateMap() ? stateMap()->getProperty(deckPath(deckIndex, "Track/PlayPauseLEDState"))
                   : nullptr));
    std::shared_ptr<librarian::TrackCollection> collection;
    std::shared_ptr<CollectionControllerInterface> followed;
    bool pendingPlay = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        collection = m_collection;
        followed = m_followed;
        pendingPlay = m_pending[size_t(deckIndex)].play;
    }
    const bool play = playing || forcePlay || pendingPlay;
    std::shared_ptr<LibraryControllerInterface> library = m_library.lock();
    if (library && library->isStreamingCollectionInUse()) {
        library->advanceStreaming(deckIndex, forward, play);
        return true;
    }
    if (!collection)
        return false;
    const int size = int(collection->size());
    int i = m_currentIndex.load();
    if (i < 0)
        i = 0;
    else if (i >= size)
        i = size - 1;
    if (i < 0)
        return false;

    setProgress(deckIndex, 1.0f);
    // Every refusal from here on ends the deck's load indication again.
    auto refuse = [&]() {
        setProgress(deckIndex, 0.0f);
        return false;
    };
    std::shared_ptr<librarian::Track> track = collection->getTrackAt(unsigned(i));
    if (!track)
        return refuse();
    QString path = QString::fromStdString(track->absolutePath());
    zul::refptr<Property> trackName(
        stateMap() ? stateMap()->getProperty(deckPath(deckIndex, "Track/TrackName")) : nullptr);
    // On a deck already (any deck: the same track is not loaded twice) or being loaded.
    bool taken = false;
    for (int d = 0; d < m_deckCount && !taken && stateMap(); ++d)
        taken = deckprops::text(zul::refptr<Property>(
                    stateMap()->getProperty(deckPath(d, "Track/TrackName")))) == path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int d = 0; d < m_deckCount && !taken; ++d)
            taken = m_pending[size_t(d)].path == path || m_previous[size_t(d)].path == path;
    }
    if (taken) {
        // The next usable track in the direction, wrapping; a full turn may end at i itself.
        bool found = false;
        for (int step = 1; step <= size && !found; ++step) {
            const int j = forward ? (i + step) % size : ((i - step) % size + size) % size;
            if (!collection->getTrackAt(unsigned(j)))
                return refuse();
            QString candidate;
            if (isUsable(collection, j, &candidate)) {
                i = j;
                path = candidate;
                found = true;
            }
        }
        if (!found)
            return refuse();
    }
    if (path.isEmpty())
        return refuse();
    if (followed)
        followed->setCurrentIndex(i);
    QString collectionName;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry& pending = m_pending[size_t(deckIndex)];
        if (!pending.path.isEmpty())
            return false; // another advance's load is under way
        pending.forward = forward;
        pending.play = play;
        pending.index = i;
        pending.path = path;
        collectionName = m_collectionName;
    }
    if (followed && collectionName == QLatin1String(PrepareListName) && followed->isPrepareList())
        followed->setIndexForLoadingDeck(deckIndex + 1);
    zul::refptr<StateMap> map = stateMap();
    if (map)
        deckprops::setInteger(
            zul::refptr<Property>(map->getProperty(deckPath(deckIndex, "Track/TrackLoadSource"))),
            kAutoPlayLoadSource);
    if (deckprops::text(trackName) == path) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending[size_t(deckIndex)] = Entry();
        }
        return refuse();
    }
    deckprops::setText(trackName, path);
    return true;
}

void AutoPlayControl::fileLoaded(int deckIndex, const QString& path)
{
    if (deckIndex < 0 || deckIndex >= m_deckCount)
        return;
    Entry loaded;
    zul::refptr<Property> followedIndex;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry& pending = m_pending[size_t(deckIndex)];
        if (pending.path.isEmpty() || path != pending.path)
            return;
        loaded = pending;
        pending = Entry();
        followedIndex = m_followedIndex;
    }
    // The properties are set with the mutex released: their observers may ask this control.
    deckprops::setInteger(followedIndex, loaded.index);
    if (loaded.play) {
        if (zul::refptr<StateMap> map = stateMap())
            deckprops::setOn(zul::refptr<Property>(map->getProperty(deckPath(deckIndex, "Play"))),
                             true);
    }
    setProgress(deckIndex, 0.0f);
}

void AutoPlayControl::advanceAndPlayNextTrack(int deckIndex)
{
    if (deckIndex < 0 || deckIndex >= m_deckCount)
        return;
    bool force = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        Entry& previous = m_previous[size_t(deckIndex)];
        force = !previous.path.isEmpty() || previous.play;
        previous = Entry();
        m_pending[size_t(deckIndex)] = Entry();
    }
    startAdvance(deckIndex, true, force);
}

// ---- Reactions ----------------------------------------------------------------------------------

void AutoPlayControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (m_collectionIndex && property == m_collectionIndex.get()) {
        auto* redirect = dynamic_cast<RedirectProperty*>(m_collectionIndex.get());
        zul::refptr<Property> target = redirect ? redirect->target() : m_collectionIndex;
        bool follows = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            follows = target && target == m_followedIndex;
        }
        if (follows) {
            const int value = deckprops::integer(target);
            m_currentIndex.store(value < 0 ? -1 : value);
        }
        return;
    }
    if (m_autoPlay && property == m_autoPlay.get()) {
        m_autoPlayEnabled.store(deckprops::isOn(m_autoPlay));
        return;
    }
    for (int d = 0; d < int(m_rejected.size()); ++d) {
        if (property != m_rejected[size_t(d)].get())
            continue;
        bool forward = true;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            Entry& pending = m_pending[size_t(d)];
            if (pending.path.isEmpty())
                return;
            forward = pending.forward;
            m_previous[size_t(d)] = pending;
            pending = Entry();
        }
        setProgress(d, 0.0f);
        // The next track is tried from the idle thread; the rejected one is skipped.
        queueAdvance(d, forward, true);
        return;
    }
}
