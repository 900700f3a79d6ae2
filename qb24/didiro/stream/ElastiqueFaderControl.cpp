#include "didiro/stream/ElastiqueFaderControl.h"

#include "didiro/events/BeatAudioReaderBase.h"
#include "didiro/stream/ElastiqueFader.h"
#include "didiro/stream/ElastiqueSampleProvider.h"

#include <cmath>

void ElastiqueFaderControl::setChain(std::shared_ptr<ElastiqueFader> fader,
                                     ElastiqueSampleProvider* provider, zul::refptr<BeatGrid> grid)
{
    m_fader = std::move(fader);
    m_provider = provider;
    m_grid = std::move(grid);
    if (m_fader)
        m_fader->bypass = m_bypass;
}

void ElastiqueFaderControl::setBypass(bool bypass)
{
    m_bypass = bypass;
    if (m_fader)
        m_fader->bypass = bypass;
}

void ElastiqueFaderControl::requestStretched()
{
    if (m_fader) {
        m_fader->switchToPlain = false;
        m_fader->switchToStretched = true;
    }
}

void ElastiqueFaderControl::requestPlain()
{
    if (m_fader) {
        m_fader->switchToPlain = true;
        m_fader->switchToStretched = false;
    }
}

double ElastiqueFaderControl::frameOf(double beat) const
{
    return m_grid ? m_grid->getSamplePositionForBeatPosition(beat) : 0.0;
}

void ElastiqueFaderControl::directionUpdate(bool first, bool second, double currentBeat)
{
    bool reverse;
    if (m_playbackDirection != 0)
        reverse = m_playbackDirection == 1 && (!m_scratching || m_scratchDirection != 0);
    else
        reverse = m_scratching && m_scratchDirection == 1;
    if (reverse == m_effectiveReverse)
        return;
    m_effectiveReverse = reverse;
    const double pivot = frameOf(currentBeat);
    if (m_fader && !first && !second) {
        // The signal before the turn fades out of the history.
        if (m_fader->isStretchedMode())
            m_fader->prefillFromStretched();
        else
            m_fader->prefillFromPlain();
        m_fader->resetRequested = true;
    }
    if (m_provider && std::isfinite(pivot))
        m_provider->setDirection(
            reverse ? DirectionTranslator::Mirrored : DirectionTranslator::Forward, pivot);
}

void ElastiqueFaderControl::onPlaybackDirectionChange(uint32_t direction, double currentBeat)
{
    m_playbackDirection = direction;
    directionUpdate(false, false, currentBeat);
}

void ElastiqueFaderControl::onScratchDirectionChange(uint32_t direction, double currentBeat)
{
    m_scratchDirection = direction;
    if ((direction != 0) != m_effectiveReverse) {
        if (!m_scratching && m_keyLock) {
            setBypass(false);
            requestPlain();
        }
        directionUpdate(true, true, currentBeat);
    } else if (!m_movePaused && !m_scratching && m_keyLock) {
        setBypass(false);
        requestStretched();
    }
}

void ElastiqueFaderControl::onScratchStart(double currentBeat)
{
    m_scratching = true;
    setBypass(true);
    if (m_fader) {
        m_fader->switchToStretched = false;
        m_fader->continueOld = true;
    }
    directionUpdate(true, false, currentBeat);
}

void ElastiqueFaderControl::onScratchStop(double currentBeat, bool playingHeld)
{
    m_scratching = false;
    // Only a deck that plays on with its transport held prefills and resets on the turn.
    directionUpdate(false, !(m_playing && playingHeld), currentBeat);
    setBypass(!m_keyLock);
    if ((m_playing || m_cueing) && !m_shortLoop && m_keyLock)
        requestStretched();
}

bool ElastiqueFaderControl::isShortLoopAt(double beat) const
{
    if (!m_loop.active || !m_loop.startSet || !m_loop.endSet)
        return false;
    if (!m_loop.containsPosition(beat, m_effectiveReverse ? 1 : 0))
        return false;
    const double rate = m_grid ? m_grid->sampleRate() : 0.0;
    if (!(rate > 0.0) || !(m_speed > 0.0))
        return false;
    const double seconds = (frameOf(m_loop.end) - frameOf(m_loop.start)) / rate / m_speed;
    return seconds <= ShortLoopSeconds;
}

void ElastiqueFaderControl::onLoopChanged(const zulDj::LoopRegion& loop, double currentBeat)
{
    m_loop = loop;
    const bool shortLoop = isShortLoopAt(currentBeat);
    if (shortLoop == m_shortLoop)
        return;
    m_shortLoop = shortLoop;
    if ((m_playing || m_cueing) && !m_scratching && m_keyLock) {
        setBypass(false);
        if (shortLoop)
            requestPlain();
        else
            requestStretched();
    }
}

void ElastiqueFaderControl::onKeyLockActive(bool keyLock)
{
    if (!m_fader)
        return;
    if (m_fader->bypass == !keyLock && m_keyLock == keyLock)
        return;
    m_keyLock = keyLock;
    setBypass(!keyLock);
    if (!m_keyLock || m_scratching || m_shortLoop)
        requestPlain();
    else
        requestStretched();
}

void ElastiqueFaderControl::onPlayStateChanged(bool playing)
{
    if (playing == m_playing)
        return;
    m_playing = playing;
    // A deck that stops keeps its fader state.
    if ((m_playing || m_cueing) && !m_scratching && m_keyLock && !m_shortLoop)
        requestStretched();
}

void ElastiqueFaderControl::onCueStateChanged(bool cueing)
{
    if (cueing == m_cueing)
        return;
    m_cueing = cueing;
    if ((m_playing || m_cueing) && !m_scratching && m_keyLock && !m_shortLoop)
        requestStretched();
}

void ElastiqueFaderControl::onStartMovePaused()
{
    m_movePaused = true;
    if (m_fader) {
        m_fader->switchToStretched = false;
        m_fader->continueOld = true;
    }
}

void ElastiqueFaderControl::createPreBufferAt(const std::shared_ptr<BeatAudioReaderBase>& reader,
                                              double beat, int purpose)
{
    const std::shared_ptr<BeatAudioReaderBase> held = reader; // kept for the call
    if (held)
        held->prepareAtBeat(purpose, beat);
}

void ElastiqueFaderControl::onJump(int kind, double targetBeat)
{
    if (kind == 1 || !m_fader)
        return;
    const double distance = std::fabs(frameOf(targetBeat) - frameOf(m_lastPosition));
    if (distance > 3.0 * m_speed)
        m_fader->resetRequested = true;
}
