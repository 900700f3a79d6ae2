#include "didiro/BrellixTimer.h"

#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <string>

namespace {

// Beats per minute (or any plain number) held by a property, whatever its value kind.
double numberOf(Property* property)
{
    if (auto d = property->translatorAs<DoubleTranslator>())
        return d->value();
    if (auto i = property->translatorAs<IntegerTranslator>())
        return i->unnormalizedValue();
    if (auto t = property->translatorAs<ExternalControllerTranslator>())
        return t->unnormalized();
    return 0.0;
}

} // namespace

// ---- TimeReceiver -------------------------------------------------------------------------------

BrellixTimer::TimeReceiver::~TimeReceiver()
{
    if (zul::refptr<BrellixTimer> timer = m_timer.lock())
        timer->removeReceiver(this);
    m_timer = nullptr;
}

// ---- BrellixTimer -------------------------------------------------------------------------------

BrellixTimer::BrellixTimer(StateMap* stateMap, unsigned numberOfDecks)
    : m_stateMap(stateMap), m_numberOfDecks(numberOfDecks),
      m_deckTempo(new zul::Relaxed<double>[numberOfDecks]),
      m_deckPlaying(new zul::Relaxed<bool>[numberOfDecks]),
      m_deckAnalysed(new zul::Relaxed<bool>[numberOfDecks]),
      m_deckFlash(new zul::Relaxed<bool>[numberOfDecks]),
      m_beatCounters(new zul::Relaxed<double>[numberOfDecks + 1])
{
    m_fallbackTimer.setSingleShot(false);
    m_lastUpdateWallTime.store(wallTime());
}

BrellixTimer::~BrellixTimer()
{
    m_fallbackTimer.stop();
    for (auto* list : {&m_tempoProperties, &m_playProperties, &m_analysedProperties}) {
        for (auto& property : *list) {
            if (property)
                property->removeObserver(this);
        }
    }
    if (m_masterTempoProperty)
        m_masterTempoProperty->removeObserver(this);
    if (m_masterPhaseProperty)
        m_masterPhaseProperty->removeObserver(this);
    // The task stacks free their calls without running them.
}

double BrellixTimer::wallTime()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double BrellixTimer::interpolatedTime() const
{
    // Both terms are seconds.
    return m_didiroTime.load() + (wallTime() - m_lastUpdateWallTime.load());
}

void BrellixTimer::attachToDidiro(QObject* didiro)
{
    m_didiro = didiro;
    if (m_stateMap) {
        auto observe = [this](const std::string& path) {
            zul::refptr<Property> property(m_stateMap->getProperty(path));
            if (property)
                property->addObserver(this);
            return property;
        };
        m_tempoProperties.clear();
        m_playProperties.clear();
        m_flashProperties.clear();
        m_analysedProperties.clear();
        for (unsigned n = 1; n <= m_numberOfDecks; ++n) {
            const std::string deck = "/Didiro/Deck" + std::to_string(n);
            m_tempoProperties.push_back(observe(deck + "/CurrentBPM"));
            m_playProperties.push_back(observe(deck + "/Track/PlayPauseLEDState"));
            m_flashProperties.push_back(
                zul::refptr<Property>(m_stateMap->getProperty(deck + "/Track/ButtonFlashState")));
            m_analysedProperties.push_back(observe(deck + "/Track/SongAnalyzed"));
        }
        m_masterTempoProperty = observe("/Didiro/Master/MasterTempo");
        m_masterPhaseProperty = observe("/Didiro/Master/MasterPhase");
        m_globalFlashProperty =
            zul::refptr<Property>(m_stateMap->getProperty("/Didiro/Master/GlobalButtonFlashState"));
        m_fastFlashProperty = zul::refptr<Property>(
            m_stateMap->getProperty("/Didiro/Master/GlobalButtonFlashStateFast"));
        for (Property* flash : {m_globalFlashProperty.get(), m_fastFlashProperty.get()}) {
            if (flash)
                flash->setState(State::makeTwoState(false, false, "Off", "On", false));
        }
    }
    m_didiroTime.store(0.0);
    m_lastDeliveredTime = 0.0;
    m_fallbackRunning.store(false);
    m_fallbackRequested.store(false);
    {
        std::lock_guard<std::mutex> lock(m_receiverMutex);
        m_receivers.clear();
    }
    m_fallbackTimer.setSingleShot(false);
    m_fallbackTimer.stop();
    disconnect(&m_fallbackTimer, nullptr, this, nullptr);
    connect(&m_fallbackTimer, &QTimer::timeout, this, &BrellixTimer::internalUpdateTime);
    m_lastUpdateWallTime.store(wallTime());
}

// ---- Receivers ----------------------------------------------------------------------------------

void BrellixTimer::applyRequest(const Request& request)
{
    auto it = std::find(m_receivers.begin(), m_receivers.end(), request.receiver);
    if (request.operation == 0) {
        if (it == m_receivers.end())
            m_receivers.push_back(request.receiver);
    } else if (it != m_receivers.end()) {
        m_receivers.erase(it);
    }
}

void BrellixTimer::queueRequest(TimeReceiver* receiver, int operation)
{
    if (!receiver)
        return;
    std::unique_lock<std::mutex> lock(m_receiverMutex, std::try_to_lock);
    if (lock.owns_lock()) {
        applyRequest({receiver, operation});
        return;
    }
    std::lock_guard<std::mutex> pending(m_pendingMutex);
    m_pending.push_back({receiver, operation});
}

void BrellixTimer::addReceiver(TimeReceiver* receiver)
{
    queueRequest(receiver, 0);
}

void BrellixTimer::removeReceiver(TimeReceiver* receiver)
{
    queueRequest(receiver, 1);
}

int BrellixTimer::receiverCount() const
{
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    return int(m_receivers.size());
}

void BrellixTimer::runAudioTasks()
{
    if (m_taskStacksEnabled.load())
        m_audioTasks.run();
}

// ---- Clock --------------------------------------------------------------------------------------

void BrellixTimer::accountBlock(double seconds)
{
    m_lastUpdateWallTime.store(wallTime());
    m_didiroTime.store(m_didiroTime.load() + seconds);
    const double minutes = seconds / 60.0;
    const unsigned n = m_numberOfDecks;
    for (unsigned i = 0; i < n; ++i) {
        if (!m_deckPlaying[i].load())
            m_beatCounters[i].store(m_beatCounters[i].load() + minutes * m_deckTempo[i].load());
        m_deckFlash[i].store(m_deckAnalysed[i].load() ? isFlashOn(i) : isFlashOn(n));
    }
    m_beatCounters[n].store(m_beatCounters[n].load() + minutes * m_masterTempo.load());
    m_globalFlash.store(isFlashOn(n));
    m_fastFlash.store(isFlashOn(n + 1));
}

bool BrellixTimer::isFlashOn(unsigned index) const
{
    const unsigned n = m_numberOfDecks;
    if (index < n) {
        if (m_deckPlaying[index].load())
            return true;
        return std::fmod(m_beatCounters[index].load(), 1.0) <= 0.5;
    }
    if (index == n) {
        const int phase = m_masterPhaseIndex.load();
        if (phase != 0)
            return (phase & 1) != 0;
        return std::fmod(m_beatCounters[n].load(), 1.0) > 0.5;
    }
    return std::fmod(m_beatCounters[n].load(), 0.5) > 0.25;
}

bool BrellixTimer::deckFlash(unsigned deck) const
{
    return deck < m_numberOfDecks && m_deckFlash[deck].load();
}

void BrellixTimer::internalUpdateTime()
{
    accountBlock(double(kFallbackStep));
}

void BrellixTimer::switchFallbackClock()
{
    const bool requested = m_fallbackRequested.load();
    const bool running = m_fallbackRunning.load();
    if (requested && !running) {
        m_fallbackTimer.start(int(std::lround(double(kFallbackStep) * 1000.0)));
        m_fallbackRunning.store(true);
    } else if (running && !requested) {
        m_fallbackTimer.stop();
        m_fallbackRunning.store(false);
    }
}

void BrellixTimer::deliverTicks()
{
    std::lock_guard<std::mutex> lock(m_receiverMutex);
    if (m_taskStacksEnabled.load())
        m_idleTasks.run();
    switchFallbackClock();
    for (;;) {
        std::unique_lock<std::mutex> pending(m_pendingMutex, std::try_to_lock);
        if (!pending.owns_lock() || m_pending.empty())
            break;
        const Request request = m_pending.front();
        m_pending.pop_front();
        pending.unlock();
        applyRequest(request);
    }
    const double time = m_didiroTime.load();
    const double delta = time - m_lastDeliveredTime;
    // A receiver's tick may queue (de)registrations; they go to the pending list because the
    // receiver mutex is held here, so the list does not change under the loop.
    for (TimeReceiver* receiver : m_receivers) {
        try {
            receiver->tick(this, time, delta);
        } catch (const std::exception& error) {
            qCWarning(lcBrellixDidiro) << "A time receiver failed:" << error.what();
        }
    }
    m_lastDeliveredTime = time;
}

void BrellixTimer::publishFlashStates()
{
    auto publish = [](Property* property, bool bit) {
        if (!property)
            return;
        auto twoState = property->translatorAs<TwoStateTranslator>();
        if (twoState && twoState->state() != bit)
            twoState->setState(bit);
    };
    for (unsigned i = 0; i < m_flashProperties.size() && i < m_numberOfDecks; ++i)
        publish(m_flashProperties[i].get(), m_deckFlash[i].load());
    publish(m_globalFlashProperty.get(), m_globalFlash.load());
    publish(m_fastFlashProperty.get(), m_fastFlash.load());
}

void BrellixTimer::stateChanged(Property* property)
{
    if (!property)
        return;
    for (unsigned i = 0; i < m_numberOfDecks && i < m_playProperties.size(); ++i) {
        if (property == m_playProperties[i].get()) {
            auto t = property->translatorAs<ExternalControllerTranslator>();
            m_deckPlaying[i].store(t && t->value() > 0.5f);
        }
        if (property == m_analysedProperties[i].get()) {
            auto t = property->translatorAs<TwoStateTranslator>();
            m_deckAnalysed[i].store(t && t->state());
        }
        if (property == m_tempoProperties[i].get())
            m_deckTempo[i].store(numberOf(property));
    }
    if (property == m_masterTempoProperty.get())
        m_masterTempo.store(numberOf(property));
    if (property == m_masterPhaseProperty.get()) {
        auto list = property->translatorAs<StringListTranslator>();
        m_masterPhaseIndex.store(list ? list->index() : 0);
    }
}

void pushDeferredTask(BrellixTimer* timer, std::function<void()> task)
{
    if (timer)
        timer->pushDeferredTask(std::move(task));
}
