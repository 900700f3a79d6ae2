#include "didiro/deckparts/QuickCueControl.h"

#include "didiro/events/CueEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/transport/PlayCueControl.h"
#include "didiro/transport/PlayPauseCueStutterMachine.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/QuickCueConstants.h"

#include <QThread>

#include <cmath>
#include <limits>
#include <string>

namespace {

// The prebuffer purpose of hot cue n (0-based) is n + QuickCuePrebufferBase.
constexpr int QuickCuePrebufferBase = 4;

std::string numbered(const char* prefix, int cue, const char* suffix = "")
{
    return prefix + std::to_string(cue + 1) + suffix;
}

void setEditable(const zul::refptr<Property>& p, bool editable)
{
    if (!p)
        return;
    zul::refptr<Translator> t = p->translator();
    if (auto* ext = dynamic_cast<ExternalControllerTranslator*>(t.get())) {
        if (ext->editable() != editable)
            ext->setEditable(editable);
    }
}

void setText(const zul::refptr<Property>& p, const QString& text)
{
    if (!p)
        return;
    if (zul::refptr<StringTranslator> t = p->translatorAs<StringTranslator>()) {
        if (t->string() != text)
            t->setString(text);
    }
}

QString textOf(const zul::refptr<Property>& p)
{
    zul::refptr<StringTranslator> t =
        p ? p->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    return t ? t->string() : QString();
}

bool isSet(const zul::refptr<Property>& p)
{
    zul::refptr<TwoStateTranslator> t =
        p ? p->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>();
    return t && t->state();
}

void setOn(const zul::refptr<Property>& p, bool on)
{
    if (zul::refptr<TwoStateTranslator> t =
            p ? p->translatorAs<TwoStateTranslator>() : zul::refptr<TwoStateTranslator>())
        t->setState(on);
}

int integerOf(const zul::refptr<Property>& p)
{
    zul::refptr<IntegerTranslator> t =
        p ? p->translatorAs<IntegerTranslator>() : zul::refptr<IntegerTranslator>();
    return t ? t->unnormalizedValue() : 0;
}

void setInteger(const zul::refptr<Property>& p, int value)
{
    zul::refptr<IntegerTranslator> t =
        p ? p->translatorAs<IntegerTranslator>() : zul::refptr<IntegerTranslator>();
    if (t && t->unnormalizedValue() != value)
        t->setUnnormalized(value);
}

QColor colorOf(const zul::refptr<Property>& p)
{
    zul::refptr<ColorTranslator> t =
        p ? p->translatorAs<ColorTranslator>() : zul::refptr<ColorTranslator>();
    return t ? t->color() : QColor(0, 0, 0, 0);
}

void setColor(const zul::refptr<Property>& p, const QColor& color)
{
    zul::refptr<ColorTranslator> t =
        p ? p->translatorAs<ColorTranslator>() : zul::refptr<ColorTranslator>();
    if (t && t->color().rgba() != color.rgba())
        t->setColor(color);
}

// A sample position as the integer properties hold it (saturated to their range).
int samplesAsInteger(double samples)
{
    if (!std::isfinite(samples))
        return 0;
    if (samples >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (samples <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(samples);
}

} // namespace

QuickCueControl::QuickCueControl(StateNode* parent, StateMap* map, int deckIndex)
    : QObject(nullptr), RefcountedStateNode(parent, std::string(), map), m_deckIndex(deckIndex)
{
    incrementRefCount();
    const int observe = Observe | Force, force = Force;
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const int32_t highest = std::numeric_limits<int32_t>::max();
    for (int i = 0; i < CueCount; ++i) {
        Cue& cue = m_cues[size_t(i)];
        cue.trigger = createProperty(numbered("QuickCue", i),
                                     State::createHoldButton("Idle", "Trigger"), observe);
        cue.remove = createProperty(numbered("DeleteQuickCue", i),
                                    State::makeActionTrigger("Idle", "Delete"), observe);
        cue.exists =
            createProperty(numbered("QuickCue", i, "Exists"),
                           State::makeTwoState(false, false, "Empty", "Exists", false), observe);
        cue.position = createProperty(numbered("QuickCue", i, "Position"),
                                      State::createIntegerWithValue(0, lowest, highest), force);
        cue.setPosition =
            createProperty(numbered("QuickCue", i, "SetPosition"),
                           State::createIntegerWithValue(0, lowest, highest), observe);
        cue.name = createProperty(numbered("QuickCue", i, "Name"), State::makeString(""), observe);
        cue.color = createProperty(numbered("QuickCue", i, "Color"),
                                   State::createColor(QColor(0, 0, 0, 0)), observe);
        cue.icon = createProperty(numbered("QuickCue", i, "Icon"),
                                  State::makeString(tables::kQuickCueType), force);
    }
    m_moveSource =
        createProperty("QuickCueMoveSource", State::createIntegerWithValue(0, -1, 8), force);
    m_moveDestination =
        createProperty("QuickCueMoveDestination", State::createIntegerWithValue(0, -1, 8), force);
    m_move = createProperty("QuickCueMove", State::makeActionTrigger("Idle", "Triggered"), observe);
    m_reset = createProperty("ResetQuickCues", State::makeActionTrigger("Idle", "Reset"), observe);
    decrementRefCount();
}

QuickCueControl::~QuickCueControl()
{
    disconnectCueData(m_trackData);
    if (m_deck.stack)
        m_deck.stack->eventManager().removeCompletionHandler(
            this, &QuickCueControl::onRequestQuickCueCompleted);
}

void QuickCueControl::setDeck(Deck deck)
{
    if (m_deck.stack)
        m_deck.stack->eventManager().removeCompletionHandler(
            this, &QuickCueControl::onRequestQuickCueCompleted);
    m_deck = std::move(deck);
    if (m_deck.stack)
        m_deck.stack->eventManager().addCompletionHandler(
            this, &QuickCueControl::onRequestQuickCueCompleted);
}

void QuickCueControl::setQuickCuesEditable(bool editable)
{
    for (const Cue& cue : m_cues) {
        setEditable(cue.trigger, editable);
        setEditable(cue.remove, editable);
    }
}

void QuickCueControl::disconnectCueData(const zul::refptr<ITrackData>& trackData)
{
    if (!trackData)
        return;
    zul::refptr<CueData> cues = trackData->cueData();
    if (!cues)
        return;
    QObject::disconnect(cues.get(), SIGNAL(changed()), this, SLOT(onCueDataChanged()));
    QObject::disconnect(cues.get(), SIGNAL(nameChanged()), this, SLOT(onCueDataNameChanged()));
    QObject::disconnect(cues.get(), SIGNAL(colorChanged()), this, SLOT(onCueDataColorChanged()));
    QObject::disconnect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataChanged()));
    QObject::disconnect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataNameChanged()));
    QObject::disconnect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataColorChanged()));
}

void QuickCueControl::setTrackData(const zul::refptr<ITrackData>& trackData)
{
    disconnectCueData(m_trackData);
    m_trackData = trackData;
    m_hasTrack.store(bool(trackData));
    if (!trackData)
        return;
    if (zul::refptr<CueData> cues = trackData->cueData()) {
        connect(cues.get(), SIGNAL(changed()), this, SLOT(onCueDataChanged()));
        connect(cues.get(), SIGNAL(nameChanged()), this, SLOT(onCueDataNameChanged()));
        connect(cues.get(), SIGNAL(colorChanged()), this, SLOT(onCueDataColorChanged()));
        connect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataChanged()));
        connect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataNameChanged()));
        connect(cues.get(), SIGNAL(changedRemotely()), this, SLOT(onCueDataColorChanged()));
        applyCuePositions();
        applyCueNames();
        applyCueColors();
    }
    m_trackLength = trackData->lengthInSamples();
    setQuickCuesEditable(true);
}

bool QuickCueControl::isTrackDeck() const
{
    zul::refptr<StateMap> map = stateMap();
    if (!map)
        return true;
    const std::string path = "/Didiro/Mixer/Channel" + std::to_string(m_deckIndex + 1) + "/DSPType";
    zul::refptr<Property> type = map->findProperty(path);
    if (!type)
        return true;
    zul::refptr<StringListTranslator> list = type->translatorAs<StringListTranslator>();
    return !list || list->index() == 0;
}

void QuickCueControl::resetForUnload()
{
    setQuickCuesEditable(false);
    m_hasTrack.store(false);
    disconnectCueData(m_trackData);
    m_trackData = nullptr;
    m_trackLength = 0;
    const bool trackDeck = isTrackDeck();
    // The slots empty without the reaction of an emptied slot: a track deck keeps the names and
    // icons it showed.
    m_unloading = true;
    for (const Cue& cue : m_cues) {
        setOn(cue.exists, false);
        if (!trackDeck) {
            setText(cue.name, QString());
            setText(cue.icon, QString::fromLatin1(tables::kQuickCueType));
        }
    }
    m_unloading = false;
}

// ---- Helpers -----------------------------------------------------------------------------------

bool QuickCueControl::exists(int n) const
{
    return isSet(m_cues[size_t(n)].exists);
}

zul::refptr<BeatGrid> QuickCueControl::beatGrid() const
{
    zul::refptr<BeatGrid> grid = m_deck.beatGrid ? m_deck.beatGrid() : zul::refptr<BeatGrid>();
    if (!grid && m_deck.stack)
        grid = m_deck.stack->defaultBeatGrid();
    return grid;
}

zul::refptr<CueData> QuickCueControl::cueData() const
{
    return m_trackData ? m_trackData->cueData() : zul::refptr<CueData>();
}

bool QuickCueControl::storedBeat(int n, double& beat) const
{
    zul::refptr<CueData> cues = cueData();
    zul::refptr<BeatGrid> grid = beatGrid();
    if (!cues || !grid || m_trackLength == 0 || uint32_t(n) >= CueData::cueCount)
        return false;
    const double samples = cues->position(uint32_t(n));
    if (samples == -1.0 || !std::isfinite(samples))
        return false;
    beat = grid->getBeatPositionForSamplePosition(samples);
    return std::isfinite(beat);
}

void QuickCueControl::feedTransport(int n, double beat, bool down)
{
    PlayCueControl* transport = m_deck.playCue.get();
    if (!transport)
        return;
    if (down) {
        PlayPauseCueStutterMachine::QuickCueDown event;
        event.index = n;
        event.position = beat;
        // A running deck stays in play through the quick cue's re-entry of the play state.
        transport->setRunningOnQuickCueDown(transport->isRunning());
        transport->processEventOnStateMachine(event);
        transport->setRunningOnQuickCueDown(false);
    } else {
        PlayPauseCueStutterMachine::QuickCueUp event;
        event.index = n;
        event.position = beat;
        transport->processEventOnStateMachine(event);
    }
}

// ---- Reactions ---------------------------------------------------------------------------------

void QuickCueControl::stateChanged(Property* p)
{
    if (!p)
        return;
    zul::refptr<Translator> translator = p->translator();
    if (auto* external = dynamic_cast<ExternalControllerTranslator*>(translator.get())) {
        // Presentation only (editable, labels, flashing): never a press.
        if (external->lastChangeType() > 4)
            return;
    }
    if (!isTrackDeck())
        return;
    if (QThread::currentThread() != thread()) {
        zul::refptr<QuickCueControl> self(this);
        zul::refptr<Property> property(p);
        QMetaObject::invokeMethod(
            this, [self, property] { self->stateChanged(property.get()); }, Qt::QueuedConnection);
        return;
    }
    if (p == m_move.get()) {
        if (isSet(m_move)) {
            move();
            setOn(m_move, false);
        }
        return;
    }
    if (p == m_reset.get()) {
        if (isSet(m_reset)) {
            for (const Cue& cue : m_cues)
                setOn(cue.exists, false);
            setOn(m_reset, false);
        }
        return;
    }
    for (int n = 0; n < CueCount; ++n) {
        if (p == m_cues[size_t(n)].exists.get()) {
            if (!m_unloading)
                existsChanged(n);
            return;
        }
    }
    if (!m_hasTrack.load())
        return;
    for (int n = 0; n < CueCount; ++n) {
        const Cue& cue = m_cues[size_t(n)];
        if (p == cue.trigger.get()) {
            if (isSet(cue.trigger))
                press(n);
            else if (n == m_heldIndex)
                release(n);
            return;
        }
        if (p == cue.remove.get()) {
            if (isSet(cue.remove)) {
                remove(n);
                setOn(cue.remove, false);
            }
            return;
        }
        if (p == cue.name.get()) {
            if (zul::refptr<CueData> cues = cueData())
                cues->setName(uint32_t(n), textOf(cue.name).toStdString());
            return;
        }
        if (p == cue.color.get()) {
            if (zul::refptr<CueData> cues = cueData())
                cues->setColor(uint32_t(n), colorOf(cue.color));
            return;
        }
        if (p == cue.setPosition.get()) {
            if (zul::refptr<CueData> cues = cueData())
                cues->setPosition(uint32_t(n), double(integerOf(cue.setPosition)));
            return;
        }
    }
}

void QuickCueControl::press(int n)
{
    if (!exists(n)) {
        if (m_deck.stack)
            m_deck.stack->eventManager().postEvent(new CueEvents::RequestQuickCue(uint32_t(n)));
        return;
    }
    double beat = 0.0;
    if (!storedBeat(n, beat))
        return;
    m_heldIndex = n;
    feedTransport(n, beat, true);
}

void QuickCueControl::release(int n)
{
    if (!exists(n) || m_heldIndex < 0)
        return;
    double beat = 0.0;
    if (!storedBeat(m_heldIndex, beat))
        return;
    feedTransport(n, beat, false);
}

void QuickCueControl::remove(int n)
{
    const Cue& cue = m_cues[size_t(n)];
    if (!exists(n))
        return;
    setColor(cue.color, QColor(0, 0, 0, 0));
    setOn(cue.exists, false);
    zul::refptr<CueData> cues = cueData();
    if (cues && cues->position(uint32_t(n)) != -1.0) {
        cues->setName(uint32_t(n), std::string());
        cues->setPosition(uint32_t(n), -1.0);
    }
}

void QuickCueControl::existsChanged(int n)
{
    const Cue& cue = m_cues[size_t(n)];
    if (exists(n)) {
        setText(cue.icon, QString());
        if (m_applySchemeColour) {
            zul::refptr<StateMap> map = stateMap();
            const std::string path = "/Scheme/ActionPanel/PadPalette/Color" + std::to_string(n + 1);
            zul::refptr<Property> scheme = map ? map->findProperty(path) : zul::refptr<Property>();
            if (scheme) {
                zul::refptr<Translator> t = scheme->translator();
                const auto* colourTranslator = dynamic_cast<const ColorTranslator*>(t.get());
                const QColor colour =
                    colourTranslator
                        ? colourTranslator->color()
                        : ColorTranslator::colorFromString(t ? t->toString() : QString());
                if (colour.isValid())
                    setColor(cue.color, colour);
            }
        }
    } else {
        setText(cue.icon, QString::fromLatin1(tables::kQuickCueType));
        setText(cue.name, QString());
    }
}

void QuickCueControl::onRequestQuickCueCompleted(CueEvents::RequestQuickCue& event)
{
    const int n = int(event.index);
    if (n < 0 || n >= CueCount || !std::isfinite(event.position))
        return;
    const Cue& cue = m_cues[size_t(n)];
    setOn(cue.exists, true);
    QString name = textOf(cue.name);
    if (name.isEmpty())
        name = QStringLiteral("Cue %1").arg(n + 1);
    zul::refptr<BeatGrid> grid = beatGrid();
    if (!grid)
        return;
    const double samples = grid->getSamplePositionForBeatPosition(event.position);
    setInteger(cue.position, samplesAsInteger(samples));
    if (zul::refptr<CueData> cues = cueData()) {
        cues->setPosition(uint32_t(n), samples);
        cues->setName(uint32_t(n), name.toStdString());
    }
}

void QuickCueControl::move()
{
    const int src = integerOf(m_moveSource);
    const int dst = integerOf(m_moveDestination);
    zul::refptr<CueData> cues = cueData();
    if (src < 0 || dst < 0 || src >= CueCount || dst >= CueCount || !cues)
        return;
    const Cue& from = m_cues[size_t(src)];
    const Cue& to = m_cues[size_t(dst)];
    const bool destinationExisted = exists(dst);
    const std::array<zul::refptr<Property>, 5> fromProperties = {
        from.trigger, from.exists, from.position, from.name, from.color};
    const std::array<zul::refptr<Property>, 5> toProperties = {to.trigger, to.exists, to.position,
                                                               to.name, to.color};
    std::array<State, 5> saved;
    for (size_t k = 0; k < saved.size(); ++k)
        saved[k] = fromProperties[k]->getState();
    // The scheme colour is not applied while the slots swap: each keeps the colour it brings.
    m_applySchemeColour = false;
    for (size_t k = 0; k < saved.size(); ++k)
        fromProperties[k]->setState(toProperties[k]->getState());
    for (size_t k = 0; k < saved.size(); ++k)
        toProperties[k]->setState(saved[k]);
    m_applySchemeColour = true;

    // Both slots are read before the data is written: each write makes the data's signals bring
    // every slot in line with the data.
    struct Stored
    {
        double samples;
        std::string name;
        QColor colour;
    };
    auto read = [&](int slot, const Cue& cue) {
        return Stored{exists(slot) ? double(integerOf(cue.position)) : -1.0,
                      textOf(cue.name).toStdString(), colorOf(cue.color)};
    };
    auto store = [&](int slot, const Stored& values) {
        cues->setPosition(uint32_t(slot), values.samples);
        cues->setName(uint32_t(slot), values.name);
        cues->setColor(uint32_t(slot), values.colour);
    };
    const Stored toValues = read(dst, to);
    const Stored fromValues = read(src, from);
    store(dst, toValues);
    if (destinationExisted)
        store(src, fromValues);
    else
        setOn(from.remove, true);
}

// ---- Cue data ----------------------------------------------------------------------------------

void QuickCueControl::onCueDataChanged()
{
    ++m_cueDataNotices;
    applyCuePositions();
}

void QuickCueControl::onCueDataNameChanged()
{
    ++m_cueDataNotices;
    applyCueNames();
}

void QuickCueControl::onCueDataColorChanged()
{
    ++m_cueDataNotices;
    applyCueColors();
}

void QuickCueControl::applyCuePositions()
{
    zul::refptr<CueData> cues = cueData();
    if (!cues)
        return;
    zul::refptr<BeatGrid> grid = beatGrid();
    for (int n = 0; n < CueCount; ++n) {
        const Cue& cue = m_cues[size_t(n)];
        const double samples = cues->position(uint32_t(n));
        const bool empty = samples == -1.0 || !std::isfinite(samples);
        if (exists(n) == empty) {
            m_applySchemeColour = empty;
            setOn(cue.exists, !empty);
            m_applySchemeColour = true;
        }
        if (empty) {
            setText(cue.icon, QString::fromLatin1(tables::kQuickCueType));
            continue;
        }
        setText(cue.icon, QString());
        if (grid && m_deck.stack) {
            TimeStretchingEvents::CreatePreBufferAt prebuffer(
                grid->getBeatPositionForSamplePosition(samples), n + QuickCuePrebufferBase);
            m_deck.stack->eventManager().sendEvent(prebuffer, EventManager::Registry::Completion);
        }
        setInteger(cue.position, samplesAsInteger(samples + 0.5));
    }
}

void QuickCueControl::applyCueNames()
{
    zul::refptr<CueData> cues = cueData();
    if (!cues)
        return;
    for (int n = 0; n < CueCount; ++n)
        setText(m_cues[size_t(n)].name, QString::fromStdString(cues->name(uint32_t(n))));
}

void QuickCueControl::applyCueColors()
{
    zul::refptr<CueData> cues = cueData();
    if (!cues)
        return;
    for (int n = 0; n < CueCount; ++n)
        setColor(m_cues[size_t(n)].color, cues->color(uint32_t(n)));
}
