#include "didiro/deck/SlicerControl.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/events/JumpEvents.h"
#include "didiro/events/SlicerEvents.h"
#include "statemap/translators/ColorTranslator.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/tree/SimpleFilter.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QColor>

#include <algorithm>
#include <string>

namespace {

State offOn()
{
    return State::makeTwoState(false, false, "Off", "On", false);
}

State plain()
{
    return State::makeTwoState(false, false, "", "", false);
}

} // namespace

SlicerControl::SlicerControl(StateNode* trackNode, StateMap* map, zul::refptr<TrackDeck> trackDeck,
                             int deckIndex)
    : RefcountedStateNode(trackNode, "Slicer", map), m_trackDeck(std::move(trackDeck)),
      m_deckIndex(deckIndex), m_padFilter(zul::make_ref<SimpleFilter>(false))
{
    incrementRefCount();
    for (int k = 1; k <= SliceCount; ++k) {
        const std::string n = std::to_string(k);
        zul::refptr<Property> pad = createProperty("Slice" + n, offOn(), Observe);
        if (pad)
            pad->addFilter(m_padFilter.get());
        deckprops::setEditable(pad, false);
        m_pads.push_back(pad);
        m_sliceActive.push_back(createProperty("SliceActive" + n, offOn(), 0));
        m_sliceColor.push_back(
            createProperty("SliceColor" + n, State::createColor(QColor(Qt::white)), 0));
        createProperty("Slice" + n + "Label", State::makeString(n), 0);
    }
    m_active = createProperty("Active", plain(), Observe);
    m_halve = createProperty("Halve", State::makeActionTrigger("", ""), Observe);
    m_double = createProperty("Double", State::makeActionTrigger("", ""), Observe);
    m_fixed = createProperty("Fixed", plain(), Observe);
    m_currentSliceActive = createProperty("CurrentSliceActive", plain(), 0);
    m_currentSliceLoopIn = createProperty("CurrentSliceLoopIn",
                                          State::createIntegerWithValue(0, -16777216, 16777216), 0);
    m_currentSliceLoopOut = createProperty(
        "CurrentSliceLoopOut", State::createIntegerWithValue(0, -16777216, 16777216), 0);
    m_currentSliceIndex = createProperty("CurrentSliceIndex",
                                         State::createIntegerWithValue(-1, -16777216, 16777216), 0);

    if (map) {
        const std::string deck = "/Didiro/Deck" + std::to_string(deckIndex + 1);
        const auto at = [map](const std::string& path) {
            return zul::refptr<Property>(map->getProperty(path));
        };
        m_padView = at(deck + "/Pads/View");
        m_editBpm = at("/GUI/TrackDeckEditBPM" + std::to_string(deckIndex + 1));
        m_staticViewStart = at(deck + "/Track/WaveformStaticViewStart");
        m_staticViewLength = at(deck + "/Track/WaveformStaticViewLength");
        m_staticViewActive = at(deck + "/Track/WaveformStaticViewActive");
        m_slipMode = at(deck + "/Track/SlipMode");
        m_direction = at(deck + "/Track/Direction");
        m_bleep = at(deck + "/Track/Bleep");
    }
    if (m_trackDeck) {
        EventManager& events = m_trackDeck->eventManager();
        events.addCompletionHandler(this, &SlicerControl::onActiveSliceChanged);
        events.addCompletionHandler(this, &SlicerControl::onLoopChanged);
        events.addCompletionHandler(this, &SlicerControl::onJumpByBeats);
        events.addCompletionHandler(this, &SlicerControl::onJump);
        m_registered = true;
    }
    decrementRefCount();
}

SlicerControl::~SlicerControl()
{
    if (m_registered) {
        EventManager& events = m_trackDeck->eventManager();
        events.removeCompletionHandler(this, &SlicerControl::onActiveSliceChanged);
        events.removeCompletionHandler(this, &SlicerControl::onLoopChanged);
        events.removeCompletionHandler(this, &SlicerControl::onJumpByBeats);
        events.removeCompletionHandler(this, &SlicerControl::onJump);
    }
    for (const zul::refptr<Property>& pad : m_pads) {
        if (pad)
            pad->removeFilter(m_padFilter.get());
    }
}

template <class E>
void SlicerControl::post()
{
    if (m_trackDeck)
        m_trackDeck->eventManager().postEvent(new E);
}

std::vector<int> SlicerControl::heldPads() const
{
    std::lock_guard<std::mutex> lock(m_heldMutex);
    return m_held;
}

void SlicerControl::stateChanged(Property* property)
{
    if (!property || deckprops::onlyPresentationChanged(property))
        return;
    for (int i = 0; i < int(m_pads.size()); ++i) {
        if (m_pads[size_t(i)].get() == property) {
            padChanged(i, deckprops::isOn(m_pads[size_t(i)]));
            return;
        }
    }
    if (property == m_active.get()) {
        deckprops::isOn(m_active) ? activate() : deactivate();
    } else if (property == m_halve.get() || property == m_double.get()) {
        const zul::refptr<Property>& trigger = property == m_halve.get() ? m_halve : m_double;
        if (!deckprops::isOn(trigger))
            return;
        if (property == m_halve.get())
            post<SlicerEvents::Halve>();
        else
            post<SlicerEvents::Double>();
        deckprops::setOn(trigger, false);
    } else if (property == m_fixed.get()) {
        if (m_trackDeck)
            m_trackDeck->eventManager().postEvent(
                new SlicerEvents::Fixed(deckprops::isOn(m_fixed)));
    }
}

void SlicerControl::padChanged(int index, bool down)
{
    std::lock_guard<std::mutex> lock(m_heldMutex);
    const auto held = std::find(m_held.begin(), m_held.end(), index);
    if (down) {
        if (held != m_held.end())
            return;
        if (m_trackDeck)
            m_trackDeck->eventManager().postEvent(
                new SlicerEvents::PlaySlice(static_cast<unsigned int>(index)));
        m_held.push_back(index);
        return;
    }
    if (held == m_held.end())
        return;
    const int last = m_held.back();
    m_held.erase(held);
    if (m_held.empty())
        post<SlicerEvents::StopSlicing>();
    else if (m_held.back() != last && m_trackDeck)
        m_trackDeck->eventManager().postEvent(
            new SlicerEvents::PlaySlice(static_cast<unsigned int>(m_held.back())));
}

void SlicerControl::setLocked(bool locked)
{
    for (const zul::refptr<Property>& p : {m_slipMode, m_direction, m_bleep})
        deckprops::setEditable(p, !locked);
}

void SlicerControl::activate()
{
    for (const zul::refptr<Property>& p : {m_slipMode, m_direction, m_bleep})
        deckprops::setOn(p, false);
    if (m_editBpm && m_editBpm->translator() && deckprops::isOn(m_editBpm))
        deckprops::setOn(m_editBpm, false);
    m_padFilter->setAnswer(true);
    post<SlicerEvents::Activate>();
    setLocked(true);
    updatePadsEditable();
}

void SlicerControl::deactivate()
{
    // The held pads are released first (the filter still lets them go), in slice order.
    for (const zul::refptr<Property>& pad : m_pads)
        deckprops::setOn(pad, false);
    post<SlicerEvents::Deactivate>();
    {
        std::lock_guard<std::mutex> lock(m_heldMutex);
        m_held.clear();
    }
    post<SlicerEvents::StopSlicing>();
    m_padFilter->setAnswer(false);
    const QString view = deckprops::text(m_padView);
    if (view == QLatin1String("SLICER") || view == QLatin1String("FIXED"))
        deckprops::setInteger(m_padView, 0);
    deckprops::setOn(m_staticViewActive, false);
    setLocked(false);
    updatePadsEditable();
}

void SlicerControl::updatePadsEditable()
{
    const bool editable = m_trackLoaded.load() && deckprops::isOn(m_active);
    for (const zul::refptr<Property>& pad : m_pads) {
        if (deckprops::external(pad))
            deckprops::setEditable(pad, editable);
    }
}

void SlicerControl::onActiveSliceChanged(SlicerEvents::ActiveSliceChanged& event)
{
    const int current = m_currentSlice.load();
    const unsigned int s = event.value;
    if (current >= 0)
        deckprops::setOn(m_sliceActive[size_t(current)], false);
    if (s == 0 || s > unsigned(SliceCount)) {
        m_currentSlice.store(-1);
        return;
    }
    const int index = int(s) - 1;
    m_currentSlice.store(index);
    if (auto color = m_sliceColor[size_t(index)]->translatorAs<ColorTranslator>())
        color->setColor(QColor(Qt::white));
    deckprops::setOn(m_sliceActive[size_t(index)], true);
    deckprops::setOn(m_currentSliceActive, true);
    deckprops::setInteger(m_currentSliceIndex, index);
}

void SlicerControl::onLoopChanged(SlicerEvents::LoopChanged& event)
{
    m_loop = event.region;
    if (m_loop.active) {
        deckprops::setDouble(m_staticViewStart, m_loop.start);
        deckprops::setDouble(m_staticViewLength,
                             m_loop.startSet && m_loop.endSet ? m_loop.end - m_loop.start : 0.0);
        deckprops::setOn(m_staticViewActive, true);
    } else {
        deckprops::setOn(m_staticViewActive, false);
    }
}

void SlicerControl::onJumpByBeats(JumpEvents::JumpByBeats&)
{
    deactivate();
}

void SlicerControl::onJump(JumpEvents::Jump&)
{
    if (m_loop.active)
        deactivate();
}

void SlicerControl::resetForUnload()
{
    {
        std::lock_guard<std::mutex> lock(m_heldMutex);
        m_held.clear();
    }
    m_currentSlice.store(-1);
    deckprops::setOn(m_active, false);
    refreshControllerFeedback();
}

void SlicerControl::resetSlices()
{
    m_currentSlice.store(-1);
    refreshControllerFeedback();
}

void SlicerControl::refreshControllerFeedback()
{
    if (m_active)
        m_active->notifyStateChanged();
}

void SlicerControl::setTrackLoaded(bool loaded)
{
    m_trackLoaded.store(loaded);
    m_currentSlice.store(-1);
    {
        std::lock_guard<std::mutex> lock(m_heldMutex);
        m_held.clear();
    }
    if (!loaded)
        deckprops::setOn(m_active, false);
    updatePadsEditable();
}
