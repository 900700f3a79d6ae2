#include "didiro/events/PositionModifierStack.h"

#include "didiro/events/DeckValueRefusals.h"
#include "didiro/events/MuteGuard.h"
#include "didiro/events/OtherStackListener.h"
#include "didiro/events/PlayStateGuard.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierBase.h"
#include "didiro/events/SeekModifier.h"
#include "didiro/events/SlipModeEvents.h"
#include "didiro/events/StackEvents.h"

#include <cmath>
#include <typeinfo>

namespace {

using Stack = PositionModifierStack;

// The order in which the modifiers are built, which is the order in which their handlers of
// one event type run.
constexpr int CreationOrder[PositionModifierSet::PlaceCount] = {
    Stack::MuteFadeOutPlace,    Stack::BeatGridPlace, Stack::JumpPlace,
    Stack::PlaybackPlace,       Stack::SlicerPlace,   Stack::SlipModePlace,
    Stack::LoopRollPlace,       Stack::LoopPlace,     Stack::CuePlace,
    Stack::QuickCuePlace,       Stack::SyncPlace,     Stack::ScratchPlace,
    Stack::SeekPlace,           Stack::RampDownPlace, Stack::InstantDoublePlace,
    Stack::TimeStretchingPlace,
};

// The modifiers told before a jump, after the reader was told to continue at the target.
constexpr int PrepareAfterReader[] = {Stack::TimeStretchingPlace, Stack::LoopPlace,
                                      Stack::QuickCuePlace, Stack::ScratchPlace};
// The modifiers told of an absolute jump before the position is stored.
constexpr int JumpedTo[] = {Stack::LoopRollPlace, Stack::SlipModePlace, Stack::PlaybackPlace};
// The modifiers told of a relative jump before the position is stored.
constexpr int RelativeJumped[] = {Stack::SlipModePlace, Stack::RampDownPlace};

} // namespace

PositionModifierStack::PositionModifierStack(int deckIndex, int numberOfDecks,
                                             const PositionModifierSet& modifierSet)
    : m_defaultBeatGrid(BeatGrid::createDefault()),
      m_eventManager(std::make_unique<EventManager>()), m_deckIndex(deckIndex),
      m_numberOfDecks(numberOfDecks)
{
    m_beatGrid = m_defaultBeatGrid;
    m_modifiers.resize(PositionModifierSet::PlaceCount);
    for (int place : CreationOrder)
        m_modifiers[static_cast<size_t>(place)] = modifierSet.create(place, *this, numberOfDecks);
    for (int place = 0; place < PositionModifierSet::PlaceCount; ++place) {
        PositionModifierBase* modifier = m_modifiers[static_cast<size_t>(place)].get();
        m_byPlace[static_cast<size_t>(place)] = modifier;
        if (typeid(*modifier) != typeid(PositionModifierBase))
            m_modifierPlaces |= 1u << place;
        if (modifier->isStepped())
            m_steppedPlaces |= 1u << place;
    }
    m_steppedPlaces &= m_modifierPlaces;
    m_playback = dynamic_cast<PlaybackModifier*>(m_modifiers[PlaybackPlace].get());
    m_seek = dynamic_cast<SeekModifier*>(m_modifiers[SeekPlace].get());

    m_muteGuard = std::make_unique<MuteGuard>(this);
    m_playStateGuard = std::make_unique<PlayStateGuard>(this);
    m_eventManager->addHandler(this, &PositionModifierStack::onStart);
    m_eventManager->addHandler(this, &PositionModifierStack::onStop);
}

PositionModifierStack::~PositionModifierStack()
{
    m_eventManager->removeHandler(this, &PositionModifierStack::onStart);
    m_eventManager->removeHandler(this, &PositionModifierStack::onStop);
    for (auto& modifier : m_modifiers)
        modifier.reset();
    m_muteGuard.reset();
    m_playStateGuard.reset();
    m_eventManager.reset();
}

PositionModifierBase* PositionModifierStack::modifier(int place) const
{
    if (place < 0 || place >= PositionModifierSet::PlaceCount)
        return nullptr;
    return m_modifiers[static_cast<size_t>(place)].get();
}

std::vector<OtherStackListener*> PositionModifierStack::otherStackListeners() const
{
    std::vector<OtherStackListener*> listeners;
    for (const auto& modifier : m_modifiers) {
        if (auto* listener = dynamic_cast<OtherStackListener*>(modifier.get()))
            listeners.push_back(listener);
    }
    return listeners;
}

void PositionModifierStack::modifierSteppingChanged(const PositionModifierBase& modifier)
{
    for (int place = 0; place < PositionModifierSet::PlaceCount; ++place) {
        if (m_byPlace[static_cast<size_t>(place)] != &modifier)
            continue;
        const uint32_t bit = (1u << place) & m_modifierPlaces;
        m_steppedPlaces = modifier.isStepped() ? (m_steppedPlaces | bit) : (m_steppedPlaces & ~bit);
        return;
    }
    // Still being built: the stack reads isStepped when it takes the modifier.
}

bool PositionModifierStack::isRunning() const
{
    return m_running;
}

void PositionModifierStack::beginBlock()
{
    updatePlayableRange();
}

void PositionModifierStack::endBlock()
{
    m_publishedPosition.store(m_position, std::memory_order_relaxed);
    BeatAudioReaderBase* reader = m_reader.get();
    if (!reader)
        return;
    const bool reverse = m_playback && m_playback->direction() == 1;
    const double shadow = m_modifiers[SlipModePlace]->shadowPosition();
    const double position = m_position;
    m_shadowAtEnd.store(reverse ? reader->isAtOrBeforeStart(shadow)
                                : reader->isAtOrAfterEnd(shadow));
    m_positionAtEnd.store(reverse ? reader->isAtOrBeforeStart(position)
                                  : reader->isAtOrAfterEnd(position));
    m_endAnswersValid.store(true);
}

void PositionModifierStack::idle()
{
    m_eventManager->processEvents();
    for (const auto& modifier : m_modifiers)
        modifier->idle();
    // What the audio thread refused since the last tick.
    DeckValueRefusals::logPending();

    if (m_endAnswersValid.load()) {
        const bool shadowAtEnd = m_shadowAtEnd.load();
        const bool ended = shadowAtEnd && m_positionAtEnd.load();
        if (ended != m_endReached.load() && m_trackLoaded.load()) {
            StackEvents::ReachedEndEvent event;
            m_eventManager->sendEvent(event, EventManager::Registry::Completion);
        }
        m_endReached.store(ended);
        if (shadowAtEnd != m_slipEndReached) {
            m_slipEndReached = shadowAtEnd;
            m_eventManager->postEvent(new SlipModeEvents::SlipModeEnd(shadowAtEnd));
        }
    }

    const double position = publishedPosition();
    if (position != m_reportedPosition) {
        StackEvents::BeatChanged event(position);
        m_eventManager->sendEvent(event, EventManager::Registry::Completion);
        m_reportedPosition = position;
    }
}

void PositionModifierStack::onStart(StackEvents::Start& event)
{
    const zul::refptr<BeatGrid> previousGrid = m_beatGrid;
    m_beatGrid = event.beatGrid ? event.beatGrid : m_defaultBeatGrid;
    m_reader = event.reader;
    if (m_reader) {
        // The reader's previous grid leaves with the event and is released by its sender.
        zul::refptr<BeatGrid> readerGrid = m_reader->beatGrid();
        m_reader->setBeatGrid(m_beatGrid);
        event.beatGrid = std::move(readerGrid);
        m_reader->setSampleRate(m_sampleRate);
    }
    m_muteGuard->setReader(m_reader);

    m_position = 0.0;
    m_publishedPosition.store(0.0, std::memory_order_relaxed);
    m_endReached.store(false);
    m_slipEndReached = false;
    m_endAnswersValid.store(false);
    m_muteGuard->resetForStart();
    m_playStateGuard->reset();
    m_quantizer.analysed.store(false);
    publishTrackLoaded();

    for (const auto& modifier : m_modifiers)
        modifier->reset();
    updatePlayableRange();
    m_modifiers[TimeStretchingPlace]->readerChanged();
    m_modifiers[BeatGridPlace]->beatGridChanged(previousGrid);
    m_running = true;
}

void PositionModifierStack::onStop(StackEvents::Stop&)
{
    m_running = false;
}

void PositionModifierStack::setReader(std::shared_ptr<BeatAudioReaderBase> reader)
{
    m_reader = std::move(reader);
    if (m_reader) {
        m_reader->setBeatGrid(m_beatGrid);
        m_reader->setSampleRate(m_sampleRate);
    }
    m_modifiers[TimeStretchingPlace]->readerChanged();
    m_muteGuard->setReader(m_reader);
}

void PositionModifierStack::setBeatGrid(zul::refptr<BeatGrid> grid)
{
    const zul::refptr<BeatGrid> previousGrid = m_beatGrid;
    m_beatGrid = grid ? std::move(grid) : m_defaultBeatGrid;
    if (m_reader)
        m_reader->setBeatGrid(m_beatGrid);
    publishTrackLoaded();
    updatePlayableRange();
    m_modifiers[LoopPlace]->beatGridChanged(previousGrid);
    m_modifiers[BeatGridPlace]->beatGridChanged(previousGrid);
}

void PositionModifierStack::publishTrackLoaded()
{
    m_trackLoaded.store(m_beatGrid != m_defaultBeatGrid);
}

void PositionModifierStack::updatePlayableRange()
{
    if (m_reader) {
        const auto range = m_reader->beatRange();
        m_playableMinimum = range.first;
        m_playableMaximum = range.second;
    } else {
        m_playableMinimum = 0.0;
        m_playableMaximum = 0.0;
    }
}

void PositionModifierStack::setSampleRate(double rate)
{
    m_sampleRate = rate;
    for (const auto& modifier : m_modifiers)
        modifier->setSampleRate(rate);
}

bool PositionModifierStack::prepareJump(const double& offset, const PositionModifierBase& source,
                                        double& target)
{
    target = m_position + offset;
    if (!std::isfinite(target))
        return false;
    m_modifiers[BeatGridPlace]->prepareJump(target, source);
    if (m_reader)
        m_reader->seek(target);
    for (int place : PrepareAfterReader)
        m_modifiers[static_cast<size_t>(place)]->prepareJump(target, source);
    StackEvents::Jump jumped;
    m_eventManager->dispatchEvent(jumped);
    return true;
}

void PositionModifierStack::storeJumpTarget(double target)
{
    // A target a hook made non-finite keeps the position where it was.
    if (std::isfinite(target))
        m_position = clampToPlayableRange(target);
    m_publishedPosition.store(m_position, std::memory_order_relaxed);
}

void PositionModifierStack::jump(const double& offset, const PositionModifierBase& source)
{
    const double distance = offset;
    double target = 0.0;
    if (!prepareJump(distance, source, target))
        return;
    for (int place : JumpedTo)
        m_modifiers[static_cast<size_t>(place)]->jumpedTo(distance, target, source);
    m_modifiers[RampDownPlace]->positionJumped(distance, target, source);
    storeJumpTarget(target);
    m_modifiers[SyncPlace]->jumpCompleted(distance, source);
}

void PositionModifierStack::relativeJump(const double& offset, const PositionModifierBase& source)
{
    const double distance = offset;
    double target = 0.0;
    if (!prepareJump(distance, source, target))
        return;
    for (int place : RelativeJumped)
        m_modifiers[static_cast<size_t>(place)]->positionJumped(distance, target, source);
    storeJumpTarget(target);
    m_modifiers[SyncPlace]->jumpCompleted(distance, source);
}
