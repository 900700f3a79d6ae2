#include "didiro/players/SimplePlayer.h"

#include "didiro/events/EventManager.h"
#include "didiro/events/PlayerEvents.h"
#include "didiro/yqStreamInfo.h"
#include "tables/LoggingCategories.h"

#include <algorithm>

void applyPlayerRamp(float* samples, int frames, float from, float step)
{
    if (!samples)
        return;
    float gain = from;
    for (int i = 0; i < frames; ++i) {
        samples[i] *= std::clamp(gain, 0.0f, 1.0f);
        gain += step;
    }
}

SimplePlayer::SimplePlayer(std::shared_ptr<EventManager> eventManager)
    : m_eventManager(std::move(eventManager)), m_ownCurrent(std::make_unique<PlayerTrackState>())
{
    m_renderCallback = [this](float** out, int n, int frames) {
        currentTrack().render(out, n, frames);
    };
    m_current.store(m_ownCurrent.get());
    m_silentCallback = [](float**, int, int) {};
    m_fadeInCallback = [this](float** out, int n, int frames) { renderFadeIn(out, n, frames); };
    m_fadeOutCallback = [this](float** out, int n, int frames) { renderFadeOut(out, n, frames); };
    m_processCallback.store(&m_silentCallback);
    if (m_eventManager) {
        m_eventManager->addHandler(this, &SimplePlayer::onDeactivate);
        m_eventManager->addCompletionHandler(this, &SimplePlayer::onLoad);
        m_eventManager->addCompletionHandler(this, &SimplePlayer::onUnLoad);
        m_eventManager->addHandler(this, &SimplePlayer::onPlayPause);
    }
}

SimplePlayer::~SimplePlayer()
{
    if (m_eventManager) {
        m_eventManager->removeHandler(this, &SimplePlayer::onDeactivate);
        m_eventManager->removeCompletionHandler(this, &SimplePlayer::onLoad);
        m_eventManager->removeCompletionHandler(this, &SimplePlayer::onUnLoad);
        m_eventManager->removeHandler(this, &SimplePlayer::onPlayPause);
    }
}

SimplePlayer::Activity SimplePlayer::activity() const
{
    const Callback* callback = active();
    if (callback == &m_fadeInCallback)
        return Activity::FadeIn;
    if (callback == &m_fadeOutCallback)
        return Activity::FadeOut;
    if (callback == &m_renderCallback)
        return Activity::Plain;
    if (callback == &m_silentCallback)
        return Activity::Silent;
    return Activity::Crossfade;
}

int SimplePlayer::process(int, float**, int outputCount, float** output, int frameCount, int*,
                          int startFrame)
{
    if (m_eventManager)
        m_eventManager->tryProcessEvents();
    beforeRender();
    if (!output || outputCount <= 0 || frameCount <= 0)
        return 0;
    float* out[2] = {output[0] ? output[0] + startFrame : nullptr,
                     outputCount >= 2 && output[1] ? output[1] + startFrame : nullptr};
    (*active())(out, std::min(outputCount, 2), frameCount);
    return 0;
}

void SimplePlayer::idle()
{
    if (m_eventManager) {
        m_eventManager->tryProcessEvents();
        m_eventManager->processEvents();
    }
    if (m_playing.load())
        checkTrackEnd();
}

void SimplePlayer::setStreamInfo(yqStreamInfo* info)
{
    if (info)
        m_ownCurrent->setOutputRate(double(info->getSampleRate()));
    zul::Dsp::setStreamInfo(info);
}

void SimplePlayer::checkTrackEnd()
{
    PlayerTrackState& track = currentTrack();
    if (track.position() >= double(track.length()) && !track.ended()) {
        track.setEnded(true);
        PlayerEvents::TrackEnded ended;
        m_eventManager->sendEvent(ended, EventManager::Registry::Completion);
    }
}

void SimplePlayer::renderFadeIn(float** outputs, int channels, int frames)
{
    PlayerTrackState& track = currentTrack();
    // Not streamed in yet: no output; the fade-in is tried again at the next block.
    if (!track.holdsData() || !track.isReadable())
        return;
    track.render(outputs, channels, frames);
    const float step = 1.0f / float(frames > 0 ? frames : 1);
    for (int c = 0; c < channels; ++c)
        applyPlayerRamp(outputs[c], frames, 0.0f, step);
    setActive(&m_renderCallback);
}

void SimplePlayer::renderFadeOut(float** outputs, int channels, int frames)
{
    currentTrack().render(outputs, channels, frames);
    const float step = 1.0f / float(frames > 0 ? frames : 1);
    for (int c = 0; c < channels; ++c)
        applyPlayerRamp(outputs[c], frames, 1.0f, -step);
    setActive(&m_silentCallback);
}

void SimplePlayer::onPlayPause(PlayerEvents::PlayPause& event)
{
    if (m_playing.load()) {
        setActive(&m_fadeOutCallback);
        m_playing.store(false);
    } else {
        setActive(&m_fadeInCallback);
        m_playing.store(true);
    }
    event.state = m_playing.load();
}

void SimplePlayer::onDeactivate(PlayerEvents::Deactivate& event)
{
    // A player that is not playing stays silent: a fade-out here would sound one block of the
    // paused track.
    if (m_playing.exchange(false))
        setActive(&m_fadeOutCallback);
    event.state = false;
}

void SimplePlayer::onLoad(PlayerEvents::Load& event)
{
    if (!event.reader)
        qCWarning(lcBrellixDidiro) << "Player: the track could not be read; the player is silent";
    currentTrack().setTrack(std::move(event.reader));
}

void SimplePlayer::onUnLoad(PlayerEvents::UnLoad&)
{
    currentTrack().setTrack(nullptr);
}
