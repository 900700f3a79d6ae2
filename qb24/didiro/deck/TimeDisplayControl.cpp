#include "didiro/deck/TimeDisplayControl.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/trackdata/ITrackData.h"
#include "statemap/translators/TimeTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <algorithm>
#include <cmath>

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

// ---- Update ------------------------------------------------------------------------------------

namespace {

// A time property to a number of seconds (to the hundredth; every field negative for a
// negative time).
void setSeconds(const zul::refptr<Property>& property, double seconds)
{
    zul::refptr<TimeTranslator> t = property ? property->translatorAs<TimeTranslator>() : nullptr;
    if (!t || !std::isfinite(seconds))
        return;
    const long long total = std::llround(std::fabs(seconds) * 100.0);
    const int sign = seconds < 0.0 ? -1 : 1;
    t->setTime(sign * int(total / 360000), sign * int(total / 6000 % 60),
               sign * int(total / 100 % 60), sign * int(total % 100));
}

} // namespace

int TimeDisplayControl::warningTimeOf(double seconds)
{
    if (!std::isfinite(seconds))
        return 0;
    const double nearest = std::round(seconds);
    if (std::fabs(seconds - nearest) <= std::fabs(nearest) * std::ldexp(1.0, -23))
        return static_cast<int>(nearest);
    return static_cast<int>(std::trunc(seconds));
}

TimeDisplayControl::Shown TimeDisplayControl::compute(const Reading& r, bool trackTime,
                                                      int warningTime)
{
    Shown s;
    const double speed = trackTime ? 1.0 : std::max(std::fabs(r.speedFactor), 0.0025);
    s.elapsed = r.beatSeconds / speed;
    const double total = r.totalSeconds / speed;
    s.position = total > 0.0 ? std::clamp(s.elapsed / total, 0.0, 1.0) : 0.0;
    s.remaining = s.elapsed - total;
    s.warning = warningTime >= 1 && r.playing && total > 2.0 * warningTime &&
                total - s.elapsed > 0.0 && total - s.elapsed < warningTime;
    // Bars count from the first downbeat: bar 1 starts there, the bar before it is -1.
    const double within = (r.downbeat / 4.0 - std::floor(r.downbeat / 4.0)) * 4.0;
    const double b = r.beat - r.downbeat + within;
    s.barsElapsed =
        static_cast<int>(b >= 0.0 ? std::floor((b + 4.0) / 4.0) : std::ceil((b - 4.0) / 4.0));
    s.barsRemaining = static_cast<int>(1.0 + (r.lengthBeats - r.beat) / 4.0);
    return s;
}

void TimeDisplayControl::attach(Reader reader, BrellixTimer* timer)
{
    m_reader = std::move(reader);
    if (const zul::refptr<StateMap> map = stateMap()) {
        m_modePreference = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/TimeDisplayMode"));
        m_warningPreference = zul::refptr<Property>(
            map->getProperty("/Client/Preferences/Profile/Application/TrackEndWarningTime"));
        for (const zul::refptr<Property>& p : {m_modePreference, m_warningPreference}) {
            if (p)
                p->addObserver(this);
        }
    }
    if (timer) {
        setReceiverTimer(timer);
        timer->addReceiver(this);
    }
}

void TimeDisplayControl::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_warningPreference.get()) {
        m_warningTime = warningTimeOf(deckprops::unnormalized(m_warningPreference));
        if (m_warningTime == 0)
            setWarning(false);
    } else if (property == m_modePreference.get()) {
        m_trackTime = deckprops::isOn(m_modePreference);
        refreshCachedValue();
        m_refresh.store(true);
    }
}

void TimeDisplayControl::tick(BrellixTimer*, double, double)
{
    update();
}

void TimeDisplayControl::update()
{
    Reading r;
    if (!m_reader || !m_reader(r))
        return;
    const Shown shown = compute(r, m_trackTime, m_warningTime);
    const bool refresh = m_refresh.exchange(false);
    if (shown.elapsed != m_lastElapsed || refresh) {
        m_lastElapsed = shown.elapsed;
        deckprops::setNormalized(m_songPosition, float(shown.position));
        const double total = shown.elapsed - shown.remaining;
        const auto differs = [](double a, double b) {
            return std::fabs(a - b) > 1e-5 * std::max(std::fabs(a), std::fabs(b));
        };
        if (refresh || differs(shown.elapsed, m_shownElapsed) || differs(total, m_shownTotal)) {
            m_shownElapsed = shown.elapsed;
            m_shownTotal = total;
            setWarning(shown.warning);
            setSeconds(m_elapsedTime, shown.elapsed);
            setSeconds(m_remainingTime, shown.remaining);
        }
    }
    if (r.beat != m_lastBarBeat || r.downbeat != m_lastDownbeat || refresh) {
        m_lastBarBeat = r.beat;
        m_lastDownbeat = r.downbeat;
        deckprops::setInteger(m_barsElapsed, shown.barsElapsed);
        deckprops::setInteger(m_barsRemaining, shown.barsRemaining);
    }
}
