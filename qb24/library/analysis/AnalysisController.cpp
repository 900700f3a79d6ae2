#include "library/analysis/AnalysisController.h"

#include "didiro/BrellixTimer.h"
#include "didiro/Configuration.h"
#include "didiro/TimedRepeater.h"
#include "didiro/mixer/PreferenceStates.h"
#include "library/jobs/JobController.h"
#include "library/analysis/AnalyzeUnanalyzedFilesJob.h"
#include "statemap/translators/Int64ArrayTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSharedPointer>

#include <threadweaver/resourcerestrictionpolicy.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kDefaultMinimumTempo = 58.0f;
constexpr float kDefaultMaximumTempo = 195.0f;
constexpr int32_t kLargestCount = std::numeric_limits<int32_t>::max();

// One policy for every "analyse the unanalysed tracks" job: one runs at a time.
ThreadWeaver::ResourceRestrictionPolicy& analyzeUnanalyzedPolicy()
{
    static ThreadWeaver::ResourceRestrictionPolicy policy(1);
    return policy;
}

zul::refptr<NormalizedFloatTranslator> floatOf(const zul::refptr<Property>& property)
{
    return property ? property->translatorAs<NormalizedFloatTranslator>()
                    : zul::refptr<NormalizedFloatTranslator>();
}

zul::refptr<TwoStateTranslator> twoStateOf(const zul::refptr<Property>& property)
{
    return property ? property->translatorAs<TwoStateTranslator>()
                    : zul::refptr<TwoStateTranslator>();
}

bool isOn(const zul::refptr<Property>& property)
{
    const zul::refptr<TwoStateTranslator> state = twoStateOf(property);
    return state && state->state();
}

void setOn(const zul::refptr<Property>& property, bool on)
{
    if (const zul::refptr<TwoStateTranslator> state = twoStateOf(property))
        state->setState(on);
}

void setEnabled(const zul::refptr<Property>& property, bool enabled)
{
    if (const zul::refptr<TwoStateTranslator> state = twoStateOf(property)) {
        if (state->editable() != enabled)
            state->setEditable(enabled);
    }
}

void setText(const zul::refptr<Property>& property, const QString& text)
{
    if (const zul::refptr<StringTranslator> string =
            property ? property->translatorAs<StringTranslator>() : nullptr) {
        if (string->string() != text)
            string->setString(text);
    }
}

// A count of the queue into an integer property; a negative count is refused.
void setCount(const zul::refptr<Property>& property, int count)
{
    if (count < 0) {
        qCWarning(lcBrellixAnalysis) << "Refusing a negative analysis count" << count;
        return;
    }
    if (const zul::refptr<IntegerTranslator> integer =
            property ? property->translatorAs<IntegerTranslator>() : nullptr)
        integer->setUnnormalized(count);
}

int selectedIndex(const zul::refptr<Property>& property)
{
    const zul::refptr<StringListTranslator> list =
        property ? property->translatorAs<StringListTranslator>() : nullptr;
    return list ? list->index() : 0;
}

// The selected entry of a string list, or the text of a string property.
QString textOf(const zul::refptr<Property>& property)
{
    if (!property)
        return QString();
    if (const zul::refptr<StringListTranslator> list =
            property->translatorAs<StringListTranslator>())
        return list->string();
    if (const zul::refptr<StringTranslator> string = property->translatorAs<StringTranslator>())
        return string->string();
    return QString();
}

// Equal within a relative tolerance of 1e-5 (an absolute one near zero).
bool differs(float a, float b)
{
    const float tolerance = std::max(1.1920929e-07f, 1e-5f * std::max(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) > tolerance;
}

float limit(StateMap* map, const char* path, float fallback)
{
    const zul::refptr<Property> property = map ? map->findProperty(path) : nullptr;
    const zul::refptr<NormalizedFloatTranslator> value = floatOf(property);
    return value ? value->unnormalized() : fallback;
}

State tempoState(float tempo, float minimum, float maximum)
{
    const float normalized = maximum > minimum ? (tempo - minimum) / (maximum - minimum) : 0.0f;
    const float clamped = std::min(1.0f, std::max(0.0f, normalized));
    return State::createNormalizedFloatWithCurve("%.0f", 0, 0, clamped, clamped, minimum, maximum,
                                                 0.0f);
}

State countState()
{
    return State::createIntegerWithValue(0, 0, kLargestCount);
}

} // namespace

AnalysisController::AnalysisController(zul::INode* parent, StateMap* stateMap,
                                       zul::refptr<ITrackDataFactory> trackDataFactory,
                                       std::shared_ptr<librarian::Librarian> librarian,
                                       BrellixTimer* timer,
                                       zul::weakptr<JobController> jobController)
    : QObject(nullptr), StateNode(parent, "Analyzer", stateMap, StateNode::AddToParent),
      m_factory(std::move(trackDataFactory)), m_librarian(std::move(librarian)),
      m_jobController(std::move(jobController)), m_timer(timer)
{
    qRegisterMetaType<zul::refptr<ITrackData>>("ITrackDataPtr");

    // Each repeater steps one bound by 1 BPM, then stops the repeaters whose button went off.
    if (timer) {
        for (int i = 0; i < HoldCount; ++i) {
            m_repeaters[std::size_t(i)] = std::make_unique<Brellix::Utils::TimedRepeater>(
                timer, [this, i] { stepBound(Hold(i)); });
        }
    }
    m_queueThread = std::make_unique<QThread>();
    m_numberOfDecks = int(std::min(Configuration::numberOfDecks(stateMap), 64u));

    const float lowest = limit(stateMap, "/Client/Preferences/TempoMinLimit", 30.0f);
    const float highest = limit(stateMap, "/Client/Preferences/TempoMaxLimit", 250.0f);
    const int registered = Observe | Persistent;
    m_minTempo = createProperty("AnalysisRangeMinTempo",
                                tempoState(kDefaultMinimumTempo, lowest, highest), registered);
    m_maxTempo = createProperty("AnalysisRangeMaxTempo",
                                tempoState(kDefaultMaximumTempo, lowest, highest), registered);
    m_keyDetection = createProperty(
        "AnalysisKeyDetection",
        State::makeStringList(1, 1, {QStringLiteral("Off"), QStringLiteral("On")}, true),
        registered);
    m_importKeys = createProperty(
        "ImportKeys",
        State::makeStringList(1, 1, {QStringLiteral("No"), QStringLiteral("Yes")}, true),
        registered);
    m_holdButtons[MinimumUp] =
        createProperty("AnalysisRangeMinTempoIncrease", PreferenceStates::holdButton(), Observe);
    m_holdButtons[MinimumDown] =
        createProperty("AnalysisRangeMinTempoDecrease", PreferenceStates::holdButton(), Observe);
    m_holdButtons[MaximumUp] =
        createProperty("AnalysisRangeMaxTempoIncrease", PreferenceStates::holdButton(), Observe);
    m_holdButtons[MaximumDown] =
        createProperty("AnalysisRangeMaxTempoDecrease", PreferenceStates::holdButton(), Observe);

    // The queue on its own thread, commanded through its signals; its reports come back here.
    m_queue = zul::make_ref<AnalysisQueue>(m_factory, m_librarian);
    AnalysisQueue* queue = m_queue.get();
    m_queue->moveToThread(m_queueThread.get());
    connect(queue, &AnalysisQueue::tracksToAnalyzeChanged, this,
            &AnalysisController::onTracksToAnalyzeChanged);
    connect(queue, &AnalysisQueue::trackAnalysisStarted, this,
            &AnalysisController::onTrackAnalysisStarted);
    connect(queue, &AnalysisQueue::trackAnalysisStopped, this,
            &AnalysisController::onTrackAnalysisStopped);
    connect(queue, &AnalysisQueue::trackAnalysisFinished, this,
            &AnalysisController::onTrackAnalysisFinished);
    connect(queue, &AnalysisQueue::trackAnalysisProgress, this,
            &AnalysisController::onTrackAnalysisProgress);
    connect(queue, &AnalysisQueue::analysisProgress, this, &AnalysisController::onAnalysisProgress);
    connect(queue, &AnalysisQueue::analysisFinished, this, &AnalysisController::onAnalysisFinished);
    m_queueThread->setObjectName(QStringLiteral("Analysis Queue Thread"));
    m_queueThread->start(QThread::LowPriority);

    m_addTracks =
        createProperty("AddTrackToAnalysisQueue", Int64ArrayTranslator::makeState({}), Observe);
    m_removeTracks = createProperty("RemoveTrackFromAnalysisQueue",
                                    Int64ArrayTranslator::makeState({}), Observe);
    m_selectedCollection =
        createProperty("SelectedCollection", State::makeString("Universal"), Observe);
    const bool autoAnalysis =
        stateMap &&
        isOn(zul::refptr<Property>(stateMap->findProperty("/Client/Preferences/AutoAnalysis")));
    m_analyzeUnanalyzed =
        createProperty("AnalyzeUnanalyzed",
                       State::makeTwoState(autoAnalysis, autoAnalysis, "Off", "On", true), Observe);
    m_stopAnalysis = createProperty("StopAnalysis", State::makeActionTrigger("Off", "On"), Observe);
    m_analyzedTrackName = createProperty("AnalyzedTrackName", State::makeString("Universal"), 0);
    m_overallProgress = createProperty(
        "OverallAnalysisProgress",
        State::createNormalizedFloatWithCurve("%.2f %%", 0, 0, 1.0f, 1.0f, 0.0f, 1.0f, 0.0f), 0);
    // The labels are the other way round than those of the node's other two-states.
    m_isRunning = createProperty("AnalysisIsRunning",
                                 State::makeTwoState(false, false, "On", "Off", true), 0);
    m_tracksToAnalyze = createProperty("TracksToAnalyze", countState(), 0);
    m_analyzedCount = createProperty("AnalyzedTracksCount", countState(), 0);
    m_tracksInProgress = createProperty("TracksInProgress", countState(), 0);
    m_remainingTime = createProperty("RemainingTime", State::makeString("Calculating..."), 0);

    if (stateMap) {
        m_bpmRange = zul::refptr<Property>(
            stateMap->getProperty("/Client/Preferences/Profile/Application/BPMRange"));
        if (m_bpmRange)
            m_bpmRange->addObserver(this);
        for (int deck = 1; deck <= m_numberOfDecks; ++deck) {
            const std::string prefix = "/Didiro/Deck" + std::to_string(deck) + "/Track/";
            zul::refptr<Property> unload(stateMap->getProperty(prefix + "Unload"));
            if (unload)
                unload->addObserver(this);
            m_deckUnload.push_back(unload);
            m_deckTrackName.push_back(
                zul::refptr<Property>(stateMap->getProperty(prefix + "TrackName")));
        }
    }

    // The queue starts with the values the properties hold (restored ones included).
    const zul::refptr<NormalizedFloatTranslator> minimum = floatOf(m_minTempo);
    const zul::refptr<NormalizedFloatTranslator> maximum = floatOf(m_maxTempo);
    if (minimum)
        emit m_queue->setAnalysisMinTempo(int(minimum->unnormalized()));
    if (maximum)
        emit m_queue->setAnalysisMaxTempo(int(maximum->unnormalized()));
    emit m_queue->setAnalysisKeyDetectionIsActivated(selectedIndex(m_keyDetection) != 0);
    emit m_queue->setAnalysisImportKeysFromSongs(selectedIndex(m_importKeys) != 0);
    m_built = true;
}

AnalysisController::~AnalysisController()
{
    if (m_bpmRange)
        m_bpmRange->removeObserver(this);
    for (const zul::refptr<Property>& unload : m_deckUnload) {
        if (unload)
            unload->removeObserver(this);
    }
    for (zul::refptr<Property> property :
         {m_minTempo, m_maxTempo, m_keyDetection, m_importKeys, m_holdButtons[0], m_holdButtons[1],
          m_holdButtons[2], m_holdButtons[3], m_addTracks, m_removeTracks, m_selectedCollection,
          m_analyzeUnanalyzed, m_stopAnalysis}) {
        if (property)
            property->removeObserver(this);
    }
    for (std::unique_ptr<Brellix::Utils::TimedRepeater>& repeater : m_repeaters) {
        if (repeater)
            repeater->stop();
        repeater.reset();
    }
    // The queue is released on its own thread: its stop reaches the track data in progress there.
    disconnect(m_queue.get(), nullptr, this, nullptr);
    if (m_queueThread->isRunning()) {
        QMetaObject::invokeMethod(
            m_queue.get(), [this] { m_queue = nullptr; }, Qt::BlockingQueuedConnection);
    }
    m_queue = nullptr;
    m_queueThread->quit();
    m_queueThread->wait();
    m_queueThread.reset();
}

// ---- Property changes ------------------------------------------------------------------------

void AnalysisController::stateChanged(Property* property)
{
    // The calls that registering as an observer makes while the controller is being built are
    // not changes (and nothing may hold the controller before its maker does).
    if (!m_built || !property || PreferenceStates::isIgnoredControllerChange(property))
        return;
    zul::refptr<Property> changed(property);
    // The state as announced: a later change before the idle thread gets to it is its own change.
    const State state = property->getState();
    if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
        handleChange(changed, state);
        return;
    }
    zul::weakptr<AnalysisController> self(this);
    auto task = [self, changed, state] {
        if (const zul::refptr<AnalysisController> live = self.lock())
            live->handleChange(changed, state);
    };
    if (m_timer)
        m_timer->pushDeferredTask(task);
    else
        QMetaObject::invokeMethod(this, task, Qt::QueuedConnection);
}

void AnalysisController::handleChange(const zul::refptr<Property>& property, const State& state)
{
    Property* changed = property.get();
    for (int i = 0; i < HoldCount; ++i) {
        if (changed != m_holdButtons[std::size_t(i)].get())
            continue;
        if (Brellix::Utils::TimedRepeater* repeater = m_repeaters[std::size_t(i)].get()) {
            if (isOn(property))
                repeater->start();
            else
                repeater->stop();
        }
        return;
    }
    if (changed == m_minTempo.get()) {
        onMinimumTempoChanged();
    } else if (changed == m_maxTempo.get()) {
        onMaximumTempoChanged();
    } else if (changed == m_bpmRange.get()) {
        applyBpmRange();
    } else if (changed == m_keyDetection.get()) {
        emit m_queue->setAnalysisKeyDetectionIsActivated(selectedIndex(m_keyDetection) != 0);
    } else if (changed == m_importKeys.get()) {
        emit m_queue->setAnalysisImportKeysFromSongs(selectedIndex(m_importKeys) != 0);
    } else if (changed == m_addTracks.get()) {
        const QVector<int64_t> ids = Int64ArrayTranslator::valuesOf(state);
        if (ids.isEmpty())
            return;
        emit m_queue->addTracks(ids, AnalysisQueue::AnalyzeIfNeeded);
        if (const zul::refptr<Int64ArrayTranslator> array =
                m_addTracks->translatorAs<Int64ArrayTranslator>())
            array->setArray({});
    } else if (changed == m_removeTracks.get()) {
        const QVector<int64_t> ids = Int64ArrayTranslator::valuesOf(state);
        if (!ids.isEmpty())
            emit m_queue->removeTracks(ids);
    } else if (changed == m_analyzeUnanalyzed.get()) {
        if (isOn(m_analyzeUnanalyzed))
            startAnalyzeUnanalyzed();
    } else if (changed == m_stopAnalysis.get()) {
        if (isOn(m_stopAnalysis))
            stopAll();
    } else {
        for (std::size_t deck = 0; deck < m_deckUnload.size(); ++deck) {
            if (changed == m_deckUnload[deck].get()) {
                if (isOn(property))
                    onDeckUnloaded(int(deck));
                return;
            }
        }
    }
}

void AnalysisController::onMinimumTempoChanged()
{
    const zul::refptr<NormalizedFloatTranslator> lower = floatOf(m_minTempo);
    const zul::refptr<NormalizedFloatTranslator> upper = floatOf(m_maxTempo);
    if (!lower || !upper)
        return;
    const float min = lower->unnormalized();
    const float max = upper->unnormalized();
    setEnabled(m_holdButtons[MinimumDown], lower->minimum() < min);
    setEnabled(m_holdButtons[MinimumUp], min < lower->maximum() && min < max - 1.0f);
    setEnabled(m_holdButtons[MaximumDown], min < max - 1.0f);
    if (differs(upper->minimum(), min + 1.0f))
        upper->setMinimum(min + 1.0f);
    emit m_queue->setAnalysisMinTempo(int(min));
    qCInfo(lcBrellixAnalysis) << "AnalysisRange:" << min << "-" << upper->unnormalized() << "BPM";
}

void AnalysisController::onMaximumTempoChanged()
{
    const zul::refptr<NormalizedFloatTranslator> lower = floatOf(m_minTempo);
    const zul::refptr<NormalizedFloatTranslator> upper = floatOf(m_maxTempo);
    if (!lower || !upper)
        return;
    const float max = upper->unnormalized();
    const float min = lower->unnormalized();
    setEnabled(m_holdButtons[MaximumDown], upper->minimum() < max && min + 1.0f < max);
    setEnabled(m_holdButtons[MaximumUp], max < upper->maximum());
    setEnabled(m_holdButtons[MinimumUp], min + 1.0f < max);
    if (differs(lower->maximum(), max - 1.0f))
        lower->setMaximum(max - 1.0f);
    emit m_queue->setAnalysisMaxTempo(int(max));
    qCInfo(lcBrellixAnalysis) << "AnalysisRange:" << lower->unnormalized() << "-" << max << "BPM";
}

void AnalysisController::applyBpmRange()
{
    StateMap* map = stateMap().get();
    const float lowest = limit(map, "/Client/Preferences/TempoMinLimit", 30.0f);
    const float highest = limit(map, "/Client/Preferences/TempoMaxLimit", 250.0f);
    auto clamp = [lowest, highest](float tempo) {
        return std::max(lowest, std::min(highest, tempo));
    };
    const QString text = textOf(m_bpmRange);
    float min = lowest;
    float max = highest;
    if (text.isEmpty()) {
        min = clamp(kDefaultMinimumTempo);
        max = clamp(kDefaultMaximumTempo);
    } else {
        const QStringList parts = text.split(QLatin1Char('-'));
        if (parts.size() == 2) {
            min = clamp(float(parts[0].toInt()));
            max = clamp(float(parts[1].toInt()));
        }
    }
    // The upper bound first; each bound's own handling adjusts the other's range.
    if (const zul::refptr<NormalizedFloatTranslator> upper = floatOf(m_maxTempo))
        upper->setUnnormalized(max);
    if (const zul::refptr<NormalizedFloatTranslator> lower = floatOf(m_minTempo))
        lower->setUnnormalized(min);
}

void AnalysisController::stepBound(Hold hold)
{
    const bool lowerBound = hold == MinimumUp || hold == MinimumDown;
    const zul::refptr<NormalizedFloatTranslator> bound =
        floatOf(lowerBound ? m_minTempo : m_maxTempo);
    if (bound) {
        const float step = (hold == MinimumUp || hold == MaximumUp) ? 1.0f : -1.0f;
        const float next =
            std::max(bound->minimum(), std::min(bound->maximum(), bound->unnormalized() + step));
        bound->setUnnormalized(next);
    }
    stopDisabledRepeaters();
}

void AnalysisController::stopDisabledRepeaters()
{
    for (int i = 0; i < HoldCount; ++i) {
        const zul::refptr<TwoStateTranslator> button = twoStateOf(m_holdButtons[std::size_t(i)]);
        if (m_repeaters[std::size_t(i)] && button && !button->editable())
            m_repeaters[std::size_t(i)]->stop();
    }
}

void AnalysisController::startAnalyzeUnanalyzed()
{
    if (const zul::refptr<JobController> jobs = m_jobController.lock()) {
        QSharedPointer<AnalyzeUnanalyzedFilesJob> job =
            QSharedPointer<AnalyzeUnanalyzedFilesJob>::create(m_librarian, m_queue);
        assignQueuePolicyLocked(job.data(), &analyzeUnanalyzedPolicy());
        jobs->enqueueJob(job, QStringLiteral("Analyze unanalyzed tracks"),
                         QStringLiteral("Default"), true, false);
    }
    setOn(m_analyzeUnanalyzed, false);
}

void AnalysisController::stopAll()
{
    emit m_queue->stopAnalysis();
    setOn(m_isRunning, false);
    setText(m_analyzedTrackName, QString());
    if (const zul::refptr<NormalizedFloatTranslator> progress = floatOf(m_overallProgress))
        progress->setUnnormalized(0.0f);
    setCount(m_tracksToAnalyze, 0);
    setCount(m_tracksInProgress, 0);
    setCount(m_analyzedCount, 0);
    m_trackNames.clear();
    setOn(m_stopAnalysis, false);
}

void AnalysisController::onDeckUnloaded(int deckIndex)
{
    const QString name = textOf(m_deckTrackName[std::size_t(deckIndex)]);
    if (name.isEmpty() || !m_factory)
        return;
    for (std::size_t other = 0; other < m_deckTrackName.size(); ++other) {
        if (int(other) != deckIndex && textOf(m_deckTrackName[other]) == name)
            return;
    }
    const zul::refptr<ITrackData> trackData = m_factory->createTrackData(name);
    if (trackData && trackData->isDetecting()) {
        trackData->stopDetection();
        trackData->stopRendering();
    }
}

// ---- The queue's reports (idle thread) ---------------------------------------------------------

void AnalysisController::updateTrackFigures(const QString& trackName)
{
    setText(m_analyzedTrackName, m_queue->inProgressCount() == 1 ? trackName : QString());
    setCount(m_analyzedCount, m_queue->analysedCount());
    setCount(m_tracksInProgress, m_queue->inProgressCount());
}

void AnalysisController::onTracksToAnalyzeChanged()
{
    if (isOn(m_isRunning))
        setCount(m_tracksToAnalyze, m_queue->updateTotal());
    else
        setCount(m_tracksToAnalyze, m_queue->queuedCount());
    setCount(m_tracksInProgress, m_queue->inProgressCount());
}

void AnalysisController::onTrackAnalysisStarted(QString trackName)
{
    updateTrackFigures(trackName);
    if (!isOn(m_isRunning)) {
        if (const zul::refptr<NormalizedFloatTranslator> progress = floatOf(m_overallProgress))
            progress->setUnnormalized(0.0f);
        setOn(m_isRunning, true);
    }
    m_trackNames.append(trackName);
}

void AnalysisController::onTrackAnalysisFinished(QString trackName)
{
    updateTrackFigures(trackName);
    m_trackNames.removeAll(trackName);
}

void AnalysisController::onTrackAnalysisStopped(QString trackName)
{
    updateTrackFigures(trackName);
    m_trackNames.removeAll(trackName);
}

void AnalysisController::onTrackAnalysisProgress(QString trackName, double progress)
{
    if (progress == 1.0)
        m_trackNames.removeOne(trackName);
}

void AnalysisController::onAnalysisProgress(double progress)
{
    if (const zul::refptr<NormalizedFloatTranslator> overall = floatOf(m_overallProgress))
        overall->setUnnormalized(float(progress));
}

void AnalysisController::onAnalysisFinished()
{
    setText(m_analyzedTrackName, QString());
    setOn(m_isRunning, false);
}
