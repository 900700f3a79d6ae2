#include "didiro/players/ZonePlayer.h"

#include "didiro/events/EventManager.h"
#include "didiro/events/PlayerEvents.h"
#include "didiro/yqStreamInfo.h"
#include "tables/LoggingCategories.h"

#include <algorithm>

ZonePlayer::ZonePlayer(std::shared_ptr<EventManager> eventManager)
    : SimplePlayer(std::move(eventManager)), m_ownIdle(std::make_unique<PlayerTrackState>())
{
    m_idle.store(m_ownIdle.get());
    m_crossfadeCallback = [this](float** out, int n, int frames) {
        renderCrossfade(out, n, frames);
    };
    if (m_eventManager) {
        m_eventManager->addHandler(this, &ZonePlayer::onTriggerCrossfade);
        m_eventManager->addCompletionHandler(this, &ZonePlayer::onLoadIdleTrack);
    }
}

ZonePlayer::~ZonePlayer()
{
    if (m_eventManager) {
        m_eventManager->removeHandler(this, &ZonePlayer::onTriggerCrossfade);
        m_eventManager->removeCompletionHandler(this, &ZonePlayer::onLoadIdleTrack);
    }
}

void ZonePlayer::sizeScratch(int frames)
{
    for (std::vector<float>& channel : m_scratch) {
        if (channel.size() < size_t(frames))
            channel.resize(size_t(frames), 0.0f);
    }
}

void ZonePlayer::reserve(int maxFrames)
{
    if (maxFrames > 0)
        sizeScratch(maxFrames);
    SimplePlayer::reserve(maxFrames);
}

void ZonePlayer::setStreamInfo(yqStreamInfo* info)
{
    if (info) {
        m_ownIdle->setOutputRate(double(info->getSampleRate()));
        if (info->getOutputChannelCount() > 0)
            m_channelCount = info->getOutputChannelCount();
        if (info->getBlockSize() > 0) {
            m_blockSize = info->getBlockSize();
            sizeScratch(m_blockSize);
        }
    }
    SimplePlayer::setStreamInfo(info);
}

void ZonePlayer::onTriggerCrossfade(ZonePlayerEvents::TriggerCrossfade& event)
{
    m_crossfadeRequested.store(true);
    event.state = isPlaying();
}

void ZonePlayer::onLoadIdleTrack(ZonePlayerEvents::LoadIdleTrack& event)
{
    if (!event.reader)
        qCWarning(lcBrellixDidiro) << "ZonePlayer: the next track could not be read";
    idleTrack().setTrack(std::move(event.reader));
}

void ZonePlayer::beforeRender()
{
    if (m_crossfadeRequested.exchange(false))
        startCrossfade();
}

void ZonePlayer::startCrossfade()
{
    // The waiting track becomes current; the playing one becomes idle and fades out.
    PlayerTrackState* waiting = m_idle.load();
    m_idle.store(exchangeCurrent(waiting));
    m_fadeInGain = 0.0f;
    m_fadeOutGain = 1.0f;
    m_blockCount.store(0, std::memory_order_relaxed);
    m_nextTrackRequested.store(false);
    m_activeCrossfadeLength = m_crossfadeSamples.load();
    setActive(&m_crossfadeCallback);
}

void ZonePlayer::renderCrossfade(float** outputs, int channels, int frames)
{
    if (frames <= 0)
        return;
    // A crossfade shorter than the block (or none) is done in this one block: the gains reach
    // their ends at once and nothing divides by zero.
    const uint32_t length = std::max<uint32_t>(m_activeCrossfadeLength, uint32_t(frames));
    const float s = float(frames) / float(length);
    m_fadeInGain += s;
    m_fadeOutGain -= s;
    const float step = 1.0f / float(length);
    const uint32_t blocks = std::max<uint32_t>(length / uint32_t(frames), 1u);

    // The incoming track into the outputs, the outgoing one into the scratch, in pieces of the
    // scratch's size (the chain never hands a block larger than it reserved).
    const int capacity = int(std::min(m_scratch[0].size(), m_scratch[1].size()));
    PlayerTrackState& incoming = currentTrack();
    PlayerTrackState& outgoing = idleTrack();
    for (int done = 0; done < frames;) {
        const int n = capacity > 0 ? std::min(capacity, frames - done) : frames - done;
        float* out[2] = {outputs[0] ? outputs[0] + done : nullptr,
                         channels >= 2 && outputs[1] ? outputs[1] + done : nullptr};
        incoming.render(out, channels, n);
        const float inFrom = m_fadeInGain + step * float(done);
        const float outFrom = m_fadeOutGain - step * float(done);
        if (capacity > 0) {
            float* scratch[2] = {m_scratch[0].data(), m_scratch[1].data()};
            outgoing.render(scratch, channels, n);
            for (int c = 0; c < channels && c < 2; ++c) {
                applyPlayerRamp(scratch[c], n, outFrom, -step);
                applyPlayerRamp(out[c], n, inFrom, step);
                if (out[c]) {
                    for (int i = 0; i < n; ++i)
                        out[c][i] += scratch[c][i];
                }
            }
        } else {
            for (int c = 0; c < channels && c < 2; ++c)
                applyPlayerRamp(out[c], n, inFrom, step);
        }
        done += n;
    }

    const uint32_t count = m_blockCount.load(std::memory_order_relaxed) + 1;
    if (count >= blocks) {
        setActive(&m_renderCallback);
        m_blockCount.store(0, std::memory_order_relaxed);
    } else {
        m_blockCount.store(count, std::memory_order_relaxed);
    }
}

void ZonePlayer::checkTrackEnd()
{
    PlayerTrackState& track = currentTrack();
    const double length = double(track.length());
    if (track.position() >= length && !track.ended()) {
        track.setEnded(true);
        ZonePlayerEvents::TrackEnded ended;
        m_eventManager->sendEvent(ended, EventManager::Registry::Completion);
        return;
    }
    if (!m_nextTrackRequested.load() && length > kMinimumSecondsForCrossfade * track.outputRate() &&
        track.position() > length - double(m_crossfadeSamples.load())) {
        m_nextTrackRequested.store(true);
        ZonePlayerEvents::LoadTrackToFade fade;
        m_eventManager->sendEvent(fade, EventManager::Registry::Completion);
    }
}
