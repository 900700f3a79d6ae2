#include "didiro/deck/TimeDisplayControl.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/trackdata/ITrackData.h"
#include "statemap/tree/State.h"

TimeDisplayControl::TimeDisplayControl(StateNode* trackNode, StateMap* map, int deckIndex)
    : RefcountedStateNode(trackNode, std::string(), map), m_deckIndex(deckIndex)
{
    incrementRefCount();
    m_songPosition = createProperty(
        "SongPosition",
        State::makeNormalizedFloat("%.2f %%", 0, nullptr, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f), 0);
    m_elapsedTime = createProperty("ElapsedTime", State::makeTime(), SecondAttribute);
    m_remainingTime = createProperty("RemainingTime", State::makeTime(), SecondAttribute);
    m_barsElapsed = createProperty(
        "BarsElapsed", State::createIntegerWithValue(0, -16777216, 16777216), SecondAttribute);
    m_barsRemaining = createProperty(
        "BarsRemaining", State::createIntegerWithValue(0, -16777216, 16777216), SecondAttribute);
    decrementRefCount();
}

TimeDisplayControl::~TimeDisplayControl() = default;

void TimeDisplayControl::setTrackData(const zul::refptr<ITrackData>& trackData)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_trackData = trackData;
    }
    refreshCachedValue();
    m_refresh.store(true);
}

zul::refptr<ITrackData> TimeDisplayControl::trackData() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trackData;
}

void TimeDisplayControl::clear()
{
    setWarning(false);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trackData = nullptr;
    m_trackLength.store(0.0);
}

void TimeDisplayControl::setWarning(bool on)
{
    deckprops::setFlashing(m_elapsedTime, on);
    deckprops::setFlashing(m_remainingTime, on);
    deckprops::setFlashing(m_songPosition, on);
}

bool TimeDisplayControl::isWarning() const
{
    return deckprops::flashing(m_elapsedTime) || deckprops::flashing(m_remainingTime);
}

void TimeDisplayControl::refreshCachedValue()
{
    zul::refptr<ITrackData> track = trackData();
    if (!track) {
        m_trackLength.store(0.0);
        return;
    }
    const double rate = track->sampleRate();
    const double length = static_cast<double>(track->lengthInSamples());
    m_trackLength.store(rate > 0.0 ? length / rate : 0.0);
}
