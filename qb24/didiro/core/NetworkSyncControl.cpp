#include "didiro/core/NetworkSyncControl.h"

#include "didiro/core/DeckSyncControl.h"
#include "didiro/core/NetworkTimeController.h"
#include "didiro/core/SyncControl.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/SyncEvents.h"
#include "statemap/tree/StateMap.h"
#include "didiro/deck/TrackDeck.h"

#include <QPointer>

#include <cmath>

namespace {

const char* const kSyncToExternalPath = "/Client/Preferences/SyncToExternal";
const char* const kSampleRatesPath = "/Host/AudioDeviceSampleRates";
// Deck indices the network passes to the deck choice: none of them is a deck.
constexpr int kElectionSkip = 4;
constexpr int kMasterRequestSkip = 6;

} // namespace

NetworkSyncControl::NetworkSyncControl(
    const zul::refptr<zulNetworkExchange::AbstractNetwork>& network, SyncControl* syncControl,
    StateMap* stateMap, networkService::NetworkTimeController* timeController)
    : NetworkSyncControlBase(syncControl, stateMap), m_syncControl(syncControl), m_network(network),
      m_timeController(timeController), m_context(new QObject())
{
    m_createdAt = now();
    m_roleTime = m_createdAt;
    m_masterStatus = createProperty("MasterStatus",
                                    State::makeTwoState(false, false, "Slave", "Master", true), 0);
    m_requestMaster = createProperty("RequestMaster", State::makeActionTrigger("", ""), Observe);
    deckprops::setEditable(m_requestMaster, false);
    if (stateMap) {
        m_syncToExternalProperty =
            zul::refptr<Property>(stateMap->getProperty(kSyncToExternalPath));
        m_sampleRates = zul::refptr<Property>(stateMap->getProperty(kSampleRatesPath));
        for (const auto& property : {m_syncToExternalProperty, m_sampleRates})
            if (property) {
                property->addObserver(this);
                stateChanged(property.get());
            }
    }
    m_timer.reset(new QTimer());
    QObject::connect(m_timer.get(), &QTimer::timeout, m_context.get(),
                     [this] { updateConnectionMetrics(); });
    m_timer->start(kTickMs);
    m_enumerator =
        new zulNetworkExchange::HostEnumerator(m_network, {QStringLiteral("Syncing")}, false);
    QObject::connect(
        m_enumerator, &zulNetworkExchange::HostEnumerator::hostAdded, m_context.get(),
        [this](zul::refptr<zulNetworkExchange::Host> host) { hostAdded(host); },
        Qt::DirectConnection);
    QObject::connect(
        m_enumerator, &zulNetworkExchange::HostEnumerator::hostRemoved, m_context.get(),
        [this](zul::refptr<zulNetworkExchange::Host> host) { hostRemoved(host); },
        Qt::DirectConnection);
    m_enumerator->start();
}

NetworkSyncControl::~NetworkSyncControl()
{
    m_timer.reset();
    if (m_enumerator) {
        m_enumerator->disconnect(m_context.get());
        if (m_enumerator->thread() == QThread::currentThread())
            delete m_enumerator;
        else
            m_enumerator->deleteLater();
    }
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        for (const auto& peer : qAsConst(m_pendingAdded))
            peer->detach();
        m_pendingAdded.clear();
        m_pendingRemoved.clear();
    }
    Lock lock(m_mutex);
    for (const auto& peer : qAsConst(m_hosts))
        peer->detach();
    m_hosts.clear();
    m_remoteMaster.reset();
    m_context.reset();
    if (m_timeController)
        m_timeController->clearClockOffsets();
    for (const auto& property : {m_syncToExternalProperty, m_sampleRates})
        if (property)
            property->removeObserver(this);
}

int64_t NetworkSyncControl::now() const
{
    return networkService::NetworkTimeController::now();
}

// ---- Queries

bool NetworkSyncControl::isNetworkMaster() const
{
    Lock lock(m_mutex);
    return m_syncToExternal && m_networkMaster;
}

bool NetworkSyncControl::anyHostAnnouncedMaster() const
{
    Lock lock(m_mutex);
    return std::any_of(m_hosts.begin(), m_hosts.end(),
                       [](const zul::refptr<SyncableHost>& p) { return p->announcedMaster; });
}

bool NetworkSyncControl::isFollowingRemoteMaster() const
{
    Lock lock(m_mutex);
    return m_syncToExternal && !m_networkMaster && m_remoteMaster;
}

double NetworkSyncControl::networkTempo() const
{
    Lock lock(m_mutex);
    return m_networkTempo;
}

void NetworkSyncControl::setNetworkTempo(const double& tempo)
{
    Lock lock(m_mutex);
    if (std::isfinite(tempo))
        m_networkTempo = tempo;
}

bool NetworkSyncControl::anyHostPhaseSyncing() const
{
    Lock lock(m_mutex);
    return std::any_of(m_hosts.begin(), m_hosts.end(),
                       [](const zul::refptr<SyncableHost>& p) { return p->role == 2; });
}

bool NetworkSyncControl::anyOtherUnitSyncing() const
{
    Lock lock(m_mutex);
    return m_syncToExternal &&
           std::any_of(m_hosts.begin(), m_hosts.end(), [](const zul::refptr<SyncableHost>& p) {
               return p->role == 1 || p->role == 2;
           });
}

QUuid NetworkSyncControl::remoteMasterUuid() const
{
    Lock lock(m_mutex);
    return m_remoteMaster ? m_remoteMaster->uuid() : QUuid();
}

void NetworkSyncControl::setTicking(bool on)
{
    if (on)
        m_timer->start(kTickMs);
    else
        m_timer->stop();
}

int NetworkSyncControl::role() const
{
    Lock lock(m_mutex);
    return m_role;
}

int64_t NetworkSyncControl::roleTime() const
{
    Lock lock(m_mutex);
    return m_roleTime;
}

QList<zul::refptr<SyncableHost>> NetworkSyncControl::peers() const
{
    Lock lock(m_mutex);
    return m_hosts;
}

bool NetworkSyncControl::pendingTakeover() const
{
    Lock lock(m_mutex);
    return m_pendingTakeover;
}

int NetworkSyncControl::takeoverCountdown() const
{
    Lock lock(m_mutex);
    return m_takeoverCountdown;
}

double NetworkSyncControl::sampleRate() const
{
    Lock lock(m_mutex);
    return m_sampleRate;
}

bool NetworkSyncControl::syncToExternal() const
{
    Lock lock(m_mutex);
    return m_syncToExternal;
}

bool NetworkSyncControl::localDeckPlaysInPhaseSync() const
{
    if (!m_syncControl)
        return false;
    for (int i = 0; i < m_syncControl->deckCount(); ++i) {
        const zul::refptr<DeckSyncControl> control = m_syncControl->deckSyncControl(i);
        if (control && control->syncState() == 2 &&
            SyncControl::isDeckPlaying(m_syncControl->deck(i).get()))
            return true;
    }
    return false;
}

bool NetworkSyncControl::localDeckPlaysSynced() const
{
    if (!m_syncControl)
        return false;
    for (int i = 0; i < m_syncControl->deckCount(); ++i) {
        const zul::refptr<DeckSyncControl> control = m_syncControl->deckSyncControl(i);
        if (control && control->syncState() != 0 &&
            SyncControl::isDeckPlaying(m_syncControl->deck(i).get()))
            return true;
    }
    return false;
}

// ---- Audio thread

void NetworkSyncControl::setLocalBarPhase(double barPhase)
{
    Lock lock(m_mutex);
    if (!std::isfinite(barPhase))
        return;
    m_localBarPhase = barPhase;
    m_localTime = m_timeController ? m_timeController->currentAudioTime() : now();
    m_localTempo = m_networkTempo;
}

double NetworkSyncControl::phaseOffsetToRemoteMaster()
{
    Lock lock(m_mutex);
    if (m_networkMaster || !m_remoteMaster || m_remoteMaster->clockOffset == 0)
        return 0.0;
    const SyncableHost& master = *m_remoteMaster;
    if (master.beatTime == m_appliedTime) {
        if (master.tempo == m_appliedTempo)
            return 0.0;
    } else if (master.beatTime < m_appliedTime) {
        m_appliedTime = master.beatTime;
        m_appliedBarPhase = master.barPhase;
        m_appliedTempo = master.tempo;
        return 0.0;
    }
    const int64_t current = m_timeController ? m_timeController->currentAudioTime() : now();
    if (master.beatTime >= current)
        return 0.0;
    m_networkTempo = master.tempo;
    const double remote = std::fmod(
        master.barPhase + double(current - master.beatTime) / 1e9 * master.tempo / 60.0, 4.0);
    double difference = remote - m_localBarPhase;
    if (difference > 2.0)
        difference -= 4.0;
    if (difference < -2.0)
        difference += 4.0;
    const double tolerance = m_networkTempo / (m_sampleRate * 60.0) * 30.0;
    if (tolerance > std::fabs(difference)) {
        m_takeoverCountdown = -1;
        return 0.0;
    }
    m_appliedTime = master.beatTime;
    m_appliedBarPhase = master.barPhase;
    m_appliedTempo = master.tempo;
    return difference;
}

void NetworkSyncControl::onPhaseJump(const double& jump)
{
    Lock lock(m_mutex);
    if (m_pendingTakeover) {
        m_pendingTakeover = false;
        if (!m_networkMaster && m_role == ePhaseSyncing)
            m_takeRequested = true;
    } else if (m_networkMaster && std::fabs(jump) > 1e-12) {
        m_releaseRequested = true;
    }
}

// ---- Roles and the master role

SyncableHost* NetworkSyncControl::seniorHost(const SyncableHost* excluded) const
{
    for (const bool phaseOnly : {true, false}) {
        SyncableHost* best = nullptr;
        int64_t bestTime = -1;
        for (const auto& peer : m_hosts) {
            if (peer.get() == excluded)
                continue;
            if (phaseOnly ? peer->role != 2 : peer->role < 1)
                continue;
            const int64_t time = timeInRole(*peer);
            if (!best || time > bestTime) {
                best = peer.get();
                bestTime = time;
            }
        }
        if (best)
            return best;
    }
    return nullptr;
}

int64_t NetworkSyncControl::timeInRole(const SyncableHost& peer) const
{
    return peer.role == 0 ? 0 : now() - peer.roleTime;
}

void NetworkSyncControl::requestMasterFromSeniorHost()
{
    Lock lock(m_mutex);
    SyncableHost* senior = seniorHost();
    if (senior && senior->isReady()) {
        SyncingMessage request;
        request.type = SyncingMessage::eMasterRequest;
        senior->send(request.encode());
    }
}

void NetworkSyncControl::updateRole()
{
    {
        Lock lock(m_mutex);
        const bool phase = localDeckPlaysInPhaseSync();
        bool toPhase = false;
        if (m_syncToExternal && phase) {
            if (m_role != ePhaseSyncing) {
                m_role = ePhaseSyncing;
                m_roleTime = now();
                toPhase = true;
            }
        } else {
            const int next =
                m_syncToExternal && localDeckPlaysSynced() ? eTempoSyncing : eNotSyncing;
            if (next != m_role) {
                m_role = next;
                m_roleTime = now();
                if (m_networkMaster) {
                    setNetworkMaster(false);
                    requestMasterFromSeniorHost();
                }
            }
        }
        if (toPhase && m_syncToExternal && !m_remoteMaster && !m_networkMaster) {
            const SyncableHost* senior = seniorHost();
            if ((!senior || timeInRole(*senior) < now() - m_roleTime) &&
                localDeckPlaysInPhaseSync())
                m_pendingTakeover = true;
        }
    }
    reevaluateSliders();
}

SyncingMessage NetworkSyncControl::localBeatMessage(qint32 type) const
{
    SyncingMessage message;
    message.type = type;
    message.time = m_localTime;
    message.barPhase = m_localBarPhase;
    message.tempo = m_localTempo;
    return message;
}

void NetworkSyncControl::sendToAll(const SyncingMessage& message)
{
    const QByteArray packet = message.encode();
    for (const auto& peer : qAsConst(m_hosts))
        peer->send(packet);
}

void NetworkSyncControl::setNetworkMaster(bool take)
{
    Lock lock(m_mutex);
    if (take) {
        if (m_role != ePhaseSyncing)
            return;
        m_networkMaster = true;
        if (m_remoteMaster) {
            m_remoteMaster->cooldownTicks = kCountdownTicks;
            m_remoteMaster.reset();
        }
        m_takeoverCountdown = -1;
        m_electionCountdown = -1;
        sendToAll(localBeatMessage(SyncingMessage::eMasterTaken));
        return;
    }
    if (!m_networkMaster)
        return;
    m_networkMaster = false;
    SyncingMessage released;
    released.type = SyncingMessage::eMasterReleased;
    sendToAll(released);
    if (!m_remoteMaster)
        m_electionCountdown = kCountdownTicks;
}

void NetworkSyncControl::adopt(const zul::refptr<SyncableHost>& peer)
{
    {
        Lock lock(m_mutex);
        if (!peer) {
            m_remoteMaster.reset();
            updateRole();
            if (!m_networkMaster)
                m_electionCountdown = kCountdownTicks;
        } else {
            m_remoteMaster = peer;
            m_takeoverCountdown = -1;
            m_electionCountdown = -1;
            if (m_networkMaster) {
                m_appliedTime = peer->beatTime;
                m_appliedBarPhase = peer->barPhase;
                m_appliedTempo = peer->tempo;
                setNetworkMaster(false);
            }
        }
    }
    reevaluateSliders();
}

void NetworkSyncControl::masterLost(const zul::refptr<SyncableHost>& peer)
{
    Lock lock(m_mutex);
    if (peer && peer == m_remoteMaster) {
        m_remoteMaster.reset();
        updateRole();
        if (!m_networkMaster)
            m_electionCountdown = kCountdownTicks;
        reevaluateSliders();
    }
    if (m_remoteMaster)
        return;
    if (m_role != ePhaseSyncing)
        return;
    int64_t longest = -1;
    for (const auto& other : qAsConst(m_hosts))
        if (other != peer && (other->role == 1 || other->role == 2))
            longest = std::max(longest, timeInRole(*other));
    if (now() - m_roleTime > longest)
        setNetworkMaster(true);
    else
        m_takeoverCountdown = kCountdownTicks;
}

void NetworkSyncControl::refreshTrigger()
{
    bool editable = false;
    {
        Lock lock(m_mutex);
        editable = m_syncToExternal && !m_hosts.isEmpty() && m_role == ePhaseSyncing;
    }
    deckprops::setEditable(m_requestMaster, editable);
}

void NetworkSyncControl::reevaluateSliders()
{
    if (m_syncControl)
        m_syncControl->updateSpeedSliderEnabled();
}

bool NetworkSyncControl::chooseDeckForNetwork(int skip)
{
    return m_syncControl && m_syncControl->chooseDeckForNetwork(skip);
}

void NetworkSyncControl::postAnyOtherUnitSyncing()
{
    if (!m_syncControl)
        return;
    const bool syncing = anyOtherUnitSyncing();
    for (int i = 0; i < m_syncControl->deckCount(); ++i) {
        const zul::refptr<DeckControl> deck = m_syncControl->deck(i);
        zul::refptr<TrackDeckControl> control = deck ? deck->getTrackDeckControl() : nullptr;
        zul::refptr<TrackDeck> trackDeck = control ? control->getTrackDeck() : nullptr;
        if (trackDeck)
            trackDeck->eventManager().postEvent(
                new SyncEvents::AnyOtherDeviceSyncedAndPlayingChanged(syncing));
    }
}

// ---- Peers

void NetworkSyncControl::hostAdded(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    QPointer<QObject> context(m_context.get());
    zul::refptr<SyncableHost> peer(new SyncableHost(
        host,
        [this, context](const zul::refptr<SyncableHost>& from, const SyncingMessage& message) {
            if (!context)
                return;
            QMetaObject::invokeMethod(
                context.data(), [this, from, message] { handleMessage(from, message); },
                Qt::QueuedConnection);
        },
        now()));
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingAdded.append(peer);
}

void NetworkSyncControl::hostRemoved(zul::refptr<zulNetworkExchange::Host> host)
{
    if (!host)
        return;
    std::lock_guard<std::mutex> lock(m_pendingMutex);
    m_pendingRemoved.append(host);
}

void NetworkSyncControl::handleMessage(const zul::refptr<SyncableHost>& peer,
                                       const SyncingMessage& message)
{
    bool postSyncing = false;
    {
        Lock lock(m_mutex);
        if (!m_hosts.contains(peer))
            return;
        const int64_t offset = m_timeController ? m_timeController->clockOffset(peer->uuid()) : 0;
        const int64_t localTime = message.time + offset;
        switch (message.type) {
        case SyncingMessage::eBeat:
        case SyncingMessage::eMasterTaken:
            // A beat record from far away in time is not believed.
            if (std::llabs(localTime - now()) > kMaximumTimeDistanceNs)
                return;
            peer->beatTime = localTime;
            peer->barPhase = message.barPhase;
            peer->tempo = message.tempo;
            peer->silentTicks = 0;
            if (message.type == SyncingMessage::eMasterTaken) {
                peer->announcedMaster = true;
                adopt(peer);
            } else if (peer->cooldownTicks == 0 && m_syncToExternal && !m_remoteMaster) {
                adopt(peer);
            }
            break;
        case SyncingMessage::eMasterReleased:
            peer->announcedMaster = false;
            m_remoteMaster.reset();
            updateRole();
            if (!m_networkMaster)
                m_electionCountdown = kCountdownTicks;
            reevaluateSliders();
            break;
        case SyncingMessage::eRoleAnnouncement:
            peer->role = message.role;
            // A role entered in the future is taken as entered now.
            peer->roleTime = std::min(localTime, now());
            if (peer == m_remoteMaster && m_role == ePhaseSyncing && m_takeoverCountdown == -1)
                m_takeoverCountdown = kCountdownTicks;
            postSyncing = true;
            break;
        case SyncingMessage::eMasterRequest:
            if (m_role == ePhaseSyncing)
                setNetworkMaster(true);
            else if (m_role == eTempoSyncing && chooseDeckForNetwork(kMasterRequestSkip))
                m_pendingTakeover = true;
            break;
        default: break;
        }
    }
    if (postSyncing)
        postAnyOtherUnitSyncing();
}

// ---- Tick and election

void NetworkSyncControl::updateConnectionMetrics()
{
    QList<zul::refptr<SyncableHost>> added;
    QList<zul::refptr<zulNetworkExchange::Host>> removed;
    {
        std::lock_guard<std::mutex> lock(m_pendingMutex);
        added.swap(m_pendingAdded);
        removed.swap(m_pendingRemoved);
    }
    Lock lock(m_mutex);
    // 0. What a phase jump on the audio thread asked for.
    if (m_takeRequested) {
        m_takeRequested = false;
        setNetworkMaster(true);
    }
    if (m_releaseRequested) {
        m_releaseRequested = false;
        setNetworkMaster(false);
        requestMasterFromSeniorHost();
    }
    // 1. Peers that came and went.
    for (const auto& peer : qAsConst(added)) {
        m_hosts.append(peer);
        SyncingMessage announcement;
        announcement.type = SyncingMessage::eRoleAnnouncement;
        announcement.role = qint16(m_role);
        announcement.time = m_roleTime;
        peer->send(announcement.encode());
    }
    for (const auto& host : qAsConst(removed)) {
        for (int i = 0; i < m_hosts.size(); ++i)
            if (m_hosts.at(i)->host() == host) {
                const zul::refptr<SyncableHost> peer = m_hosts.at(i);
                if (peer == m_remoteMaster)
                    masterLost(peer);
                peer->detach();
                m_hosts.removeAll(peer);
                break;
            }
    }
    if (!added.isEmpty() || !removed.isEmpty())
        refreshTrigger();
    // 2. The master lamp.
    if (deckprops::isOn(m_masterStatus) != m_networkMaster)
        deckprops::setOn(m_masterStatus, m_networkMaster);
    reevaluateSliders();
    // 3. The role, announced when it or its time changed.
    if (m_role != m_sentRole) {
        if (m_networkMaster && m_role != ePhaseSyncing) {
            setNetworkMaster(false);
            requestMasterFromSeniorHost();
        } else if (!anyHostAnnouncedMaster()) {
            m_takeoverCountdown = kCountdownTicks;
        }
        refreshTrigger();
    }
    if (m_role != m_sentRole || m_roleTime != m_sentRoleTime) {
        SyncingMessage announcement;
        announcement.type = SyncingMessage::eRoleAnnouncement;
        announcement.role = qint16(m_role);
        announcement.time = m_roleTime;
        sendToAll(announcement);
        m_sentRole = m_role;
        m_sentRoleTime = m_roleTime;
    }
    // 4. The master's beat record, when it moved.
    if (m_networkMaster && !m_hosts.isEmpty() &&
        (m_localBarPhase != m_sentBarPhase || m_localTempo != m_sentTempo)) {
        sendToAll(localBeatMessage(SyncingMessage::eBeat));
        m_sentTime = m_localTime;
        m_sentBarPhase = m_localBarPhase;
        m_sentTempo = m_localTempo;
    }
    // 5. Takeover countdown.
    if (m_takeoverCountdown != -1) {
        if (--m_takeoverCountdown <= 0) {
            // As at the election: not while another unit has held a role longer.
            const SyncableHost* senior = seniorHost();
            if (m_syncToExternal && localDeckPlaysInPhaseSync() &&
                (!senior || timeInRole(*senior) < now() - m_roleTime))
                setNetworkMaster(true);
            m_takeoverCountdown = -1;
        }
    }
    // 6. About once a second the election.
    if (--m_electionCountdown <= 0) {
        checkAndDelegateMaster();
        m_electionCountdown = kCountdownTicks;
    }
    // 7. Per peer: cooldown, silence of an announced master, clock offset.
    for (const auto& peer : QList<zul::refptr<SyncableHost>>(m_hosts)) {
        peer->cooldownTicks = std::max(0, peer->cooldownTicks - 1);
        if (peer->announcedMaster && ++peer->silentTicks > kSilentTicksAllowed) {
            peer->announcedMaster = false;
            masterLost(peer);
        }
        peer->clockOffset = m_timeController ? m_timeController->clockOffset(peer->uuid()) : 0;
    }
}

void NetworkSyncControl::checkAndDelegateMaster()
{
    Lock lock(m_mutex);
    if (!m_syncToExternal || m_remoteMaster || m_networkMaster) {
        m_electionMisses = 0;
        return;
    }
    const int64_t own = now() - m_roleTime;
    const SyncableHost* senior = seniorHost();
    if (m_role == ePhaseSyncing) {
        if ((!senior || timeInRole(*senior) < own) && localDeckPlaysInPhaseSync())
            setNetworkMaster(true);
    } else if (m_role == eTempoSyncing) {
        if (!senior || own > timeInRole(*senior)) {
            if (chooseDeckForNetwork(kElectionSkip))
                m_pendingTakeover = true;
            else
                ++m_electionMisses;
        } else if (++m_electionMisses > 3) {
            if (chooseDeckForNetwork(kElectionSkip))
                m_pendingTakeover = true;
            else
                m_electionMisses = 0;
        }
    }
}

// ---- Properties

void NetworkSyncControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (m_requestMaster && property == m_requestMaster.get()) {
        if (!deckprops::isOn(m_requestMaster))
            return;
        {
            Lock lock(m_mutex);
            if (m_role == ePhaseSyncing)
                setNetworkMaster(true);
        }
        deckprops::setOn(m_requestMaster, false);
        return;
    }
    if (m_syncToExternalProperty && property == m_syncToExternalProperty.get()) {
        const bool on = deckprops::isOn(m_syncToExternalProperty);
        {
            Lock lock(m_mutex);
            if (on == m_syncToExternal)
                return;
            m_syncToExternal = on;
        }
        updateRole();
        refreshTrigger();
        reevaluateSliders();
        return;
    }
    if (m_sampleRates && property == m_sampleRates.get()) {
        bool ok = false;
        const double rate =
            deckprops::entries(m_sampleRates).value(deckprops::index(m_sampleRates)).toDouble(&ok);
        if (ok && rate > 0.0) {
            Lock lock(m_mutex);
            m_sampleRate = rate;
        }
    }
}
