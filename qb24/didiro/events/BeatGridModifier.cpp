#include "didiro/events/BeatGridModifier.h"

#include "didiro/events/BeatAudioReaderBase.h"
#include "didiro/events/BeatGridEvents.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/PlaybackEvents.h"
#include "didiro/events/PlaybackModifier.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/events/ScratchEvents.h"

#include <QtGlobal>

#include <cmath>

BeatGridModifier::BeatGridModifier(PositionModifierStack* stack, int numberOfDecks)
    : PositionModifierBase(stack, BeatGridKind),
      OtherStackListener(stack->eventManager(), numberOfDecks),
      m_checkerGrid(stack->defaultBeatGrid())
{
    m_discontinuityChecker = m_checkerGrid->makeSegmentEndPredicate(0.0);
    EventManager& e = events();
    e.addHandler(this, &BeatGridModifier::onBeatGridUpdated);
    e.addHandler(this, &BeatGridModifier::onInsertAnchorAtPlayPosition);
    e.addHandler(this, &BeatGridModifier::onDeleteAnchorAtPlayPosition);
    e.addHandler(this, &BeatGridModifier::onScratchStop);
    e.addHandler(this, &BeatGridModifier::onDirectionChange);
    e.addHandler(this, &BeatGridModifier::onAnalyzed);
}

BeatGridModifier::~BeatGridModifier()
{
    EventManager& e = events();
    e.removeHandler(this, &BeatGridModifier::onBeatGridUpdated);
    e.removeHandler(this, &BeatGridModifier::onInsertAnchorAtPlayPosition);
    e.removeHandler(this, &BeatGridModifier::onDeleteAnchorAtPlayPosition);
    e.removeHandler(this, &BeatGridModifier::onScratchStop);
    e.removeHandler(this, &BeatGridModifier::onDirectionChange);
    e.removeHandler(this, &BeatGridModifier::onAnalyzed);
}

PositionModifierSet::Factory BeatGridModifier::factory()
{
    return [](PositionModifierStack& stack, int numberOfDecks) {
        return std::unique_ptr<PositionModifierBase>(new BeatGridModifier(&stack, numberOfDecks));
    };
}

EventManager& BeatGridModifier::events() const
{
    return m_stack->eventManager();
}

void BeatGridModifier::process(const double& position)
{
    if (Q_UNLIKELY(m_discontinuityChecker(position)))
        updateGridDiscontinuityChecker(position);
}

void BeatGridModifier::reset()
{
    m_direction = 0;
    m_checkerGrid = m_stack->defaultBeatGrid();
    m_discontinuityChecker = m_checkerGrid->makeSegmentEndPredicate(0.0);
}

void BeatGridModifier::beatGridChanged(const zul::refptr<BeatGrid>&)
{
    updateGridDiscontinuityChecker(m_stack->position());
}

void BeatGridModifier::prepareJump(const double& target, const PositionModifierBase&)
{
    updateGridDiscontinuityChecker(target);
}

void BeatGridModifier::updateGridDiscontinuityChecker(double x)
{
    zul::refptr<BeatGrid> grid = m_stack->beatGrid();
    if (!grid)
        grid = m_stack->defaultBeatGrid();
    // The direction is 0 or 1 by construction (onDirectionChange keeps only those).
    m_discontinuityChecker =
        m_direction == 1 ? grid->makeSegmentStartPredicate(x) : grid->makeSegmentEndPredicate(x);
    m_checkerGrid = std::move(grid);
    BeatGridEvents::BeatGridDiscontinuity discontinuity;
    events().dispatchEvent(discontinuity);
}

void BeatGridModifier::startListening(EventManager& other)
{
    other.addHandler(this, &BeatGridModifier::onBeatGridUpdated);
}

void BeatGridModifier::stopListening(EventManager& other)
{
    other.removeHandler(this, &BeatGridModifier::onBeatGridUpdated);
}

void BeatGridModifier::onBeatGridUpdated(BeatGridEvents::BeatGridUpdated& event)
{
    const bool own = event.deckIndex == m_stack->deckIndex();
    if (!own && !(isListeningTo(event.deckIndex) && (event.options & UseSpeedFactor) == 0))
        return;
    if (!event.newGrid)
        return;

    const zul::refptr<BeatGrid> previous = m_stack->beatGrid();
    event.replacedGrid = previous;
    const double oldBpm = previous ? previous->averageBpm() : 120.0;
    // The frame that plays next, through the grid it was reached with: after the replacement
    // the same frame plays next, so the audio runs on without a repeated or skipped frame.
    const double before = m_stack->position();
    const double frame = previous ? previous->getSamplePositionForBeatPosition(before) : 0.0;

    m_stack->setBeatGrid(event.newGrid);
    const double after = event.newGrid->getBeatPositionForSamplePosition(frame);
    if (std::isfinite(after) && after != before)
        m_stack->relativeJump(after - before, *this);

    const double newBpm = event.newGrid->averageBpm();
    double tempo = newBpm;
    bool reply = true;
    if ((event.options & UseSpeedFactor) != 0) {
        tempo = newBpm * event.tempoFactor;
    } else if ((event.options & KeepTempoRatio) != 0) {
        const PlaybackModifier* playback = m_stack->playbackModifier();
        const double current = playback ? playback->bpm() : oldBpm;
        tempo = oldBpm > 0.0 ? current / oldBpm * newBpm : newBpm;
        reply = own;
    }
    if (std::isfinite(tempo) && tempo > 0.0) {
        PlaybackEvents::TempoChange change(tempo);
        events().dispatchEvent(change);
        if (reply)
            event.playbackTempo = tempo;
    }
    updateGridDiscontinuityChecker(m_stack->position());
}

bool BeatGridModifier::playPositionInTrack(double& position) const
{
    position = m_stack->position();
    const BeatAudioReaderBase* reader = m_stack->reader().get();
    return reader && reader->isInBeatRange(position);
}

void BeatGridModifier::onInsertAnchorAtPlayPosition(
    BeatGridEvents::InsertAnchorAtPlayPosition& event)
{
    event.accepted = playPositionInTrack(event.value);
}

void BeatGridModifier::onDeleteAnchorAtPlayPosition(
    BeatGridEvents::DeleteAnchorAtPlayPosition& event)
{
    event.accepted = playPositionInTrack(event.value);
}

void BeatGridModifier::onScratchStop(ScratchEvents::Stop&)
{
    updateGridDiscontinuityChecker(m_stack->position());
}

void BeatGridModifier::onDirectionChange(PlaybackEvents::DirectionChange& event)
{
    m_direction = event.direction == 1 ? 1 : 0;
    updateGridDiscontinuityChecker(m_stack->position());
}

void BeatGridModifier::onAnalyzed(BeatGridEvents::Analyzed&)
{
    m_stack->quantizer().analysed.store(true);
}
