#include "didiro/deckparts/AutoLoopControl.h"

#include "didiro/deckparts/DeckTypeChecker.h"
#include "didiro/deckparts/LoopControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/LoopEvents.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const char* const kLabels[AutoLoopControl::SizeCount] = {"1/32", "1/16", "1/8", "1/4", "1/2", "1",
                                                         "2",    "4",    "8",   "16",  "32",  "64"};
// The selector's index when the preference names no size.
constexpr int kDefaultIndex = 7;

// A listed size matches a loop length exactly, or within the relative tolerance when both are
// non-zero and differ in magnitude.
bool sizeMatches(double size, double length, double tolerance)
{
    const double diff = std::fabs(size - length);
    if (diff < 2.220446049250313e-16)
        return true;
    const double a = std::fabs(size), b = std::fabs(length);
    if (a == b || a == 0.0 || b == 0.0)
        return size == length;
    return diff / std::max(a, b) <= tolerance;
}

} // namespace

AutoLoopControl::AutoLoopControl(StateNode* parent, StateMap* map, int deckIndex,
                                 EventManager* events, LoopControl* loopControl)
    : RefcountedStateNode(parent, std::string(), map), m_events(events), m_loopControl(loopControl)
{
    incrementRefCount();
    m_deckType = zul::make_ref<DeckTypeChecker>(map, deckIndex);
    if (map) {
        // A text that reads as a positive number replaces the built-in tolerance.
        zul::refptr<Property> error = map->findProperty("/Constants/LoopSizeRelativeError");
        zul::refptr<StringTranslator> t =
            error ? error->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
        if (t) {
            bool ok = false;
            const double value = t->toString().trimmed().toDouble(&ok);
            if (ok && std::isfinite(value) && value >= 0.0)
                m_tolerance = value;
        }
    }
    for (int i = 0; i < SizeCount; ++i) {
        const std::string n = std::to_string(i + 1);
        m_triggers[size_t(i)] = createProperty(
            "SetAutoLoop" + n, State::makeActionTrigger("Idle", "Action"), Observe | Force);
        m_lamps[size_t(i)] =
            createProperty("SetAutoLoopState" + n,
                           State::makeTwoState(false, false, "Off", "On", false), Observe | Force);
        createProperty("AutoLoopLabel" + n, State::makeString(kLabels[i]), 0);
        m_loopFactors[size_t(i)] = createProperty(
            "CurrentLoopFactor" + n, State::makeTwoState(false, false, "Off", "On", false),
            Force | Persistent);
    }
    applyQuickLoopSizes(false);
    QStringList labels;
    for (const char* label : kLabels)
        labels << QString::fromLatin1(label);
    int index = kDefaultIndex;
    if (map) {
        m_defaultSize = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/DefaultLoopSize"));
        zul::refptr<Translator> pref =
            m_defaultSize ? m_defaultSize->translator() : zul::refptr<Translator>();
        if (pref) {
            const int found = labels.indexOf(pref->toString());
            if (found >= 0)
                index = found;
        }
    }
    m_index =
        createProperty("AutoLoopIndex", State::makeStringList(index, index, labels, false), Force);
    if (m_defaultSize)
        m_defaultSize->addObserver(this);
    m_enable = createProperty("AutoLoopEnable", State::makeActionTrigger("", ""), Observe);
    m_enableState = createProperty(
        "AutoLoopEnableState", State::makeTwoState(false, false, "Disabled", "Enabled", false), 0);
    m_halveDouble = createProperty("LoopHalveDouble", State::makeDeltaAction(), Observe);
    m_reset = createProperty("ResetAutoLoopStates", State::makeActionTrigger("Off", "On"),
                             Observe | Force);
    // The deck's unload clears the lamps.
    auto* parentNode = dynamic_cast<StateNode*>(parent);
    if (map && parentNode) {
        m_unload = zul::refptr<Property>(map->getProperty(parentNode->getPath() + "/Unload"));
        if (m_unload)
            m_unload->addObserver(this);
    }
    if (map) {
        m_quickLoop = zul::refptr<Property>(map->getProperty("/Client/Preferences/QuickloopSize"));
        if (m_quickLoop)
            m_quickLoop->addObserver(this);
    }
    if (m_events) {
        m_events->addCompletionHandler(this, &AutoLoopControl::onHalveDeferred);
        m_events->addCompletionHandler(this, &AutoLoopControl::onChangeDeferred);
        m_events->addCompletionHandler(this, &AutoLoopControl::onHalved);
        m_events->addCompletionHandler(this, &AutoLoopControl::onDoubled);
        m_events->addCompletionHandler(this, &AutoLoopControl::onChanged);
    }
    decrementRefCount();
}

AutoLoopControl::~AutoLoopControl()
{
    for (const zul::refptr<Property>& observed : {m_unload, m_defaultSize, m_quickLoop}) {
        if (observed)
            observed->removeObserver(this);
    }
    if (m_events) {
        m_events->removeCompletionHandler(this, &AutoLoopControl::onHalveDeferred);
        m_events->removeCompletionHandler(this, &AutoLoopControl::onChangeDeferred);
        m_events->removeCompletionHandler(this, &AutoLoopControl::onHalved);
        m_events->removeCompletionHandler(this, &AutoLoopControl::onDoubled);
        m_events->removeCompletionHandler(this, &AutoLoopControl::onChanged);
    }
}

void AutoLoopControl::onHalveDeferred(LoopEvents::HalveAutoLoopDeferred&)
{
    m_events->postEvent(new LoopEvents::HalveAutoLoop);
}

void AutoLoopControl::onChangeDeferred(LoopEvents::ChangeAutoLoopLengthDeferred& event)
{
    auto* change = new LoopEvents::ChangeAutoLoopLength;
    change->index() = event.index();
    change->fromStart() = event.fromStart();
    m_events->postEvent(change);
}

void AutoLoopControl::onHalved(LoopEvents::HalveAutoLoop& event)
{
    if (const zul::refptr<LoopControl> loop = m_loopControl.lock(); loop && event.accepted)
        loop->adoptEditedLoop(event.region);
}

void AutoLoopControl::onDoubled(LoopEvents::DoubleAutoLoop& event)
{
    if (const zul::refptr<LoopControl> loop = m_loopControl.lock(); loop && event.accepted)
        loop->adoptEditedLoop(event.region);
}

void AutoLoopControl::onChanged(LoopEvents::ChangeAutoLoopLength& event)
{
    if (const zul::refptr<LoopControl> loop = m_loopControl.lock(); loop && event.accepted)
        loop->adoptEditedLoop(event.region);
}

namespace {

bool switchedOn(const zul::refptr<Property>& p)
{
    zul::refptr<TwoStateTranslator> t = p ? p->translatorAs<TwoStateTranslator>() : nullptr;
    return t && t->state();
}

void switchOff(const zul::refptr<Property>& p)
{
    if (zul::refptr<TwoStateTranslator> t = p ? p->translatorAs<TwoStateTranslator>() : nullptr)
        t->setState(false);
}

} // namespace

bool AutoLoopControl::loopActive() const
{
    const zul::refptr<LoopControl> loop = m_loopControl.lock();
    return loop && loop->activeLoop().active;
}

void AutoLoopControl::disableLoop()
{
    if (const zul::refptr<LoopControl> loop = m_loopControl.lock())
        loop->disableLoop();
}

void AutoLoopControl::stateChanged(Property* property)
{
    if (!property || LoopControl::isPresentationChange(property))
        return;
    if (property == m_unload.get()) {
        if (switchedOn(m_unload))
            clearAutoLoopStates();
        return;
    }
    // Auto loops belong to track decks.
    if (m_deckType && !m_deckType->isDeckType(0))
        return;
    if (property == m_defaultSize.get()) {
        applyDefaultLoopSize();
        return;
    }
    if (property == m_quickLoop.get()) {
        const bool quickLoop = switchedOn(m_quickLoop);
        if (quickLoop != m_quickLoopState)
            applyQuickLoopSizes(quickLoop);
        return;
    }
    for (int i = 0; i < SizeCount; ++i) {
        if (property == m_triggers[size_t(i)].get()) {
            if (!switchedOn(m_triggers[size_t(i)]))
                return;
            if (isLampOn(i))
                disableLoop(); // the active loop has this size already
            else
                triggerAutoLoop(i);
            switchOff(m_triggers[size_t(i)]);
            return;
        }
        if (property == m_lamps[size_t(i)].get()) {
            updateEnableState();
            return;
        }
    }
    if (property == m_enable.get()) {
        if (!switchedOn(m_enable))
            return;
        if (loopActive())
            disableLoop();
        else if (m_gridReady.load() && autoLoopIndex() >= 0)
            triggerAutoLoop(autoLoopIndex());
        switchOff(m_enable);
    } else if (property == m_reset.get()) {
        if (!switchedOn(m_reset))
            return;
        clearAutoLoopStates();
        switchOff(m_reset);
    } else if (property == m_halveDouble.get()) {
        const State state = property->getState();
        // The delta action's change type (0 for its initial value) and step.
        const int changeType = state.read<int32_t>(State::ChangeTypeOffset);
        const float step = state.read<float>(24);
        if (changeType == 0 || step == 0.0f || !std::isfinite(step) || !m_events)
            return;
        const bool up = step > 0.0f;
        if (loopActive()) {
            if (up) {
                m_events->postEvent(new LoopEvents::DoubleAutoLoop);
                return;
            }
            if (const zul::refptr<LoopControl> loop = m_loopControl.lock()) {
                const double next = loop->halvedPlayPosition();
                if (std::isfinite(next))
                    m_events->postEvent(new TimeStretchingEvents::CreatePreBufferAt(next, 1));
            }
            auto* halve = new LoopEvents::HalveAutoLoopDeferred;
            halve->value = true;
            m_events->postEvent(halve);
            return;
        }
        zul::refptr<StringListTranslator> selector =
            m_index ? m_index->translatorAs<StringListTranslator>() : nullptr;
        if (!selector)
            return;
        // Without a loop a first turn up only shows the selector; then it steps the size.
        const bool editable = selector->editable();
        if (!editable)
            selector->setEditable(true);
        const int index = selector->index() + (up ? 1 : -1);
        if ((editable || !up) && index >= 0 && index < SizeCount)
            selector->setIndex(index);
    }
}

void AutoLoopControl::triggerAutoLoop(int index)
{
    if (!m_events || index < 0 || index >= SizeCount)
        return;
    if (!loopActive()) {
        auto* create = new LoopEvents::CreateAutoLoop;
        create->index() = index;
        create->fromStart() = true;
        m_events->postEvent(create);
        return;
    }
    if (const zul::refptr<LoopControl> loop = m_loopControl.lock()) {
        loop->clearEditModes();
        // Where the modifier continues once the length changed: inside the resized loop with the
        // phase playback has from the point the resize keeps.
        zulDj::LoopRegion resized = loop->activeLoop();
        const double e = sizeInBeats(index);
        const bool reverse = loop->playsBackwards() != 0;
        if (reverse) {
            resized.start = resized.end - e;
            resized.startSet = true;
        } else {
            resized.end = resized.start + e;
            resized.endSet = true;
        }
        resized.validate();
        const double p = loop->playbackPosition();
        if (!resized.isComplete() || !resized.isInside(p, reverse ? 1u : 0u)) {
            double r = std::fmod(reverse ? resized.end - p : p - resized.start, e);
            if (r < 0.0)
                r += e;
            const double next = reverse ? resized.end - r : resized.start + r;
            if (std::isfinite(next))
                m_events->postEvent(new TimeStretchingEvents::CreatePreBufferAt(next, 1));
        }
    }
    auto* change = new LoopEvents::ChangeAutoLoopLengthDeferred;
    change->index() = index;
    change->fromStart() = true;
    m_events->postEvent(change);
}

void AutoLoopControl::clearAutoLoopStates()
{
    for (const zul::refptr<Property>& lamp : m_lamps) {
        if (switchedOn(lamp))
            switchOff(lamp);
    }
    for (const zul::refptr<Property>& factor : m_loopFactors)
        switchOff(factor);
}

namespace {

void setEditableIfDifferent(const zul::refptr<Property>& p, bool editable)
{
    zul::refptr<Translator> t = p ? p->translator() : zul::refptr<Translator>();
    if (auto* ext = dynamic_cast<ExternalControllerTranslator*>(t.get())) {
        if (ext->editable() != editable)
            ext->setEditable(editable);
    }
}

} // namespace

void AutoLoopControl::setAutoLoopStates(bool enabled)
{
    setEditableIfDifferent(m_enable, enabled);
    setEditableIfDifferent(m_halveDouble, enabled);
    // The size triggers wait for the grid.
    if (enabled && !m_gridReady.load())
        return;
    for (const zul::refptr<Property>& trigger : m_triggers)
        setEditableIfDifferent(trigger, enabled);
}

void AutoLoopControl::applyDefaultLoopSize()
{
    zul::refptr<Translator> pref =
        m_defaultSize ? m_defaultSize->translator() : zul::refptr<Translator>();
    zul::refptr<StringListTranslator> selector =
        m_index ? m_index->translatorAs<StringListTranslator>() : nullptr;
    if (!pref || !selector)
        return;
    const QString text = pref->toString();
    for (int i = 0; i < SizeCount; ++i) {
        if (text == QLatin1String(kLabels[i])) {
            if (selector->index() != i)
                selector->setIndex(i);
            return;
        }
    }
}

void AutoLoopControl::applyQuickLoopSizes(bool quickLoop)
{
    // Both forms follow from the index, so switching the preference twice restores the list.
    m_quickLoopState = quickLoop;
    for (int i = 0; i < SizeCount; ++i)
        m_sizes[size_t(i)] = quickLoop ? 4.0 / sizeInBeats(i) : sizeInBeats(i);
}

double AutoLoopControl::listedSize(int index) const
{
    return index >= 0 && index < SizeCount ? m_sizes[size_t(index)] : 0.0;
}

void AutoLoopControl::updateEnableState()
{
    bool any = false;
    for (int i = 0; i < SizeCount; ++i)
        any = any || isLampOn(i);
    zul::refptr<TwoStateTranslator> t =
        m_enableState ? m_enableState->translatorAs<TwoStateTranslator>() : nullptr;
    if (t && t->state() != any)
        t->setState(any);
}

double AutoLoopControl::sizeInBeats(int index)
{
    return std::ldexp(0.03125, index);
}

int AutoLoopControl::autoLoopIndex() const
{
    zul::refptr<StringListTranslator> list = m_index ? m_index->translatorAs<StringListTranslator>()
                                                     : zul::refptr<StringListTranslator>();
    return list ? list->index() : -1;
}

bool AutoLoopControl::isLampOn(int index) const
{
    if (index < 0 || index >= SizeCount || !m_lamps[size_t(index)])
        return false;
    zul::refptr<TwoStateTranslator> t = m_lamps[size_t(index)]->translatorAs<TwoStateTranslator>();
    return t && t->state();
}

void AutoLoopControl::updateAutoLoopLeds(const zulDj::LoopRegion& region)
{
    int match = -1;
    double length = 0.0;
    if (region.active) {
        length = (region.startSet && region.endSet) ? region.end - region.start : 0.0;
        for (int i = 0; i < SizeCount; ++i) {
            if (sizeMatches(m_sizes[size_t(i)], length, m_tolerance)) {
                match = i;
                break;
            }
        }
    }
    for (int i = 0; i < SizeCount; ++i) {
        if (zul::refptr<TwoStateTranslator> lamp =
                m_lamps[size_t(i)] ? m_lamps[size_t(i)]->translatorAs<TwoStateTranslator>()
                                   : zul::refptr<TwoStateTranslator>()) {
            if (lamp->state() != (i == match))
                lamp->setState(i == match);
        }
    }
    if (!region.active || !m_index)
        return;
    zul::refptr<StringListTranslator> selector = m_index->translatorAs<StringListTranslator>();
    if (!selector)
        return;
    if (selector->editable() != (match >= 0))
        selector->setEditable(match >= 0);
    int index = match;
    if (index < 0) {
        if (!(length > 0.0) || !std::isfinite(length)) {
            index = 1;
        } else {
            const double nearest = std::round(std::log2(length));
            index = std::pow(2.0, nearest + 1.0) >= 64.0
                        ? SizeCount - 1
                        : std::clamp(static_cast<int>(nearest) + 6, 0, SizeCount - 1);
        }
    }
    selector->setIndex(index);
}
