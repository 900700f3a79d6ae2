#include "statemap/translators/TimeTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ControllerPayload.h"

#include <QtCore/QJsonValue>

#include <cstdlib>

namespace {

using ControllerPayload::put;

// The number in base 10, left-padded with '0' to at least two characters.
QString twoDigits(int64_t n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

struct Components
{
    int64_t hours = 0;
    int64_t minutes = 0;
    int64_t seconds = 0;
    int64_t hundredths = 0;
    bool valid = false;

    explicit Components(const State& s)
        : hours(s.read<int32_t>(TimeTranslator::HoursOffset)),
          minutes(s.read<int32_t>(TimeTranslator::MinutesOffset)),
          seconds(s.read<int32_t>(TimeTranslator::SecondsOffset)),
          hundredths(s.read<int32_t>(TimeTranslator::HundredthsOffset)),
          valid(s.read<uint8_t>(TimeTranslator::ValidOffset) != 0)
    {}

    bool negative() const { return hours < 0 || minutes < 0 || seconds < 0 || hundredths < 0; }
};

// [-][HH:]MM:SS from the given components; the sign comes from the caller.
QString optionalHourText(bool negative, int64_t hours, int64_t minutes, int64_t seconds)
{
    QString text;
    if (negative)
        text += QLatin1Char('-');
    if (hours != 0)
        text += twoDigits(std::llabs(hours)) + QLatin1Char(':');
    text += twoDigits(std::llabs(minutes)) + QLatin1Char(':') + twoDigits(std::llabs(seconds));
    return text;
}

} // namespace

TimeTranslator::TimeTranslator(Property* owner) : Translator(owner) {}

TimeTranslator::~TimeTranslator() = default;

State TimeTranslator::ownState(const char* wrongTypeMessage) const
{
    State state = getState();
    if (!isStateOfType(state, TypeCode)) {
        qCDebug(lcTranslator) << wrongTypeMessage;
        return State();
    }
    return state;
}

// ---- Requests
// ------------------------------------------------------------------------------------

State TimeTranslator::applyRequest(const State& current, const State& request)
{
    if (!isStateOfType(current, TypeCode) || current.size() < PayloadSize)
        return current;
    const int needed = request.type() == TimeRequest ? 16 : 1;
    if ((request.type() != TimeRequest && request.type() != FlashingRequest &&
         request.type() != ValidRequest) ||
        request.size() < needed)
        return current;

    uint8_t* p = nullptr;
    State next = State::deepCopy(current, &p);
    switch (request.type()) {
    case TimeRequest:
        put<int32_t>(p, HoursOffset, request.read<int32_t>(0));
        put<int32_t>(p, MinutesOffset, request.read<int32_t>(4));
        put<int32_t>(p, SecondsOffset, request.read<int32_t>(8));
        put<int32_t>(p, HundredthsOffset, request.read<int32_t>(12));
        p[ValidOffset] = 1;
        break;
    case FlashingRequest: p[FlashingOffset] = request.read<uint8_t>(0); break;
    case ValidRequest: p[ValidOffset] = request.read<uint8_t>(0); break;
    }
    return next;
}

void TimeTranslator::setTime(int hours, int minutes, int seconds, int hundredths)
{
    uint8_t* p = nullptr;
    State request = ControllerPayload::makeRequest(TimeRequest, 16, p);
    put<int32_t>(p, 0, hours);
    put<int32_t>(p, 4, minutes);
    put<int32_t>(p, 8, seconds);
    put<int32_t>(p, 12, hundredths);
    sendRequest(request);
}

void TimeTranslator::setFlashing(bool flashing)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(FlashingRequest, flashing ? 1 : 0));
}

void TimeTranslator::setValid(bool valid)
{
    sendRequest(ControllerPayload::makeValueRequest<uint8_t>(ValidRequest, valid ? 1 : 0));
}

// ---- Reads
// ---------------------------------------------------------------------------------------

void TimeTranslator::getTime(int& hours, int& minutes, int& seconds, int& hundredths) const
{
    const State state = ownState();
    if (!state.isValid())
        return;
    hours = state.read<int32_t>(HoursOffset);
    minutes = state.read<int32_t>(MinutesOffset);
    seconds = state.read<int32_t>(SecondsOffset);
    hundredths = state.read<int32_t>(HundredthsOffset);
}

bool TimeTranslator::flashing() const
{
    return ownState().read<uint8_t>(FlashingOffset) != 0;
}

bool TimeTranslator::isValid() const
{
    return ownState().read<uint8_t>(ValidOffset) != 0;
}

QString TimeTranslator::string() const
{
    const State state = ownState();
    const Components c(state);
    if (!state.isValid() || !c.valid)
        return QString();
    QString text;
    if (c.negative())
        text += QLatin1Char('-');
    text += twoDigits(std::llabs(c.hours)) + QLatin1Char(':') + twoDigits(std::llabs(c.minutes)) +
            QLatin1Char(':') + twoDigits(std::llabs(c.seconds)) + QLatin1Char(':') +
            twoDigits(std::llabs(c.hundredths));
    return text;
}

QString TimeTranslator::shortString() const
{
    const QString full = string();
    const int colon = full.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? full : full.left(colon);
}

QString TimeTranslator::shortStringOptionalHour() const
{
    const State state = ownState();
    const Components c(state);
    if (!state.isValid() || !c.valid)
        return QString();
    return optionalHourText(c.negative(), c.hours, c.minutes, c.seconds);
}

QString TimeTranslator::shortStringOptionalHourNormalized() const
{
    const State state = ownState();
    const Components c(state);
    if (!state.isValid() || !c.valid)
        return QString();
    // Carries with division and remainder rounded toward zero (C++ semantics).
    const int64_t s1 = c.hundredths / 100 + c.seconds;
    const int64_t m1 = s1 / 60 + c.minutes;
    const int64_t h1 = m1 / 60 + c.hours;
    return optionalHourText(c.negative(), h1, m1 % 60, s1 % 60);
}

QString TimeTranslator::componentText(int offset) const
{
    const State state = ownState();
    if (!state.isValid())
        return QString();
    return twoDigits(state.read<int32_t>(offset));
}

QString TimeTranslator::hoursString() const
{
    return componentText(HoursOffset);
}

QString TimeTranslator::minutesString() const
{
    return componentText(MinutesOffset);
}

QString TimeTranslator::secondsString() const
{
    return componentText(SecondsOffset);
}

QString TimeTranslator::millisecondsString() const
{
    const State state = ownState();
    if (!state.isValid())
        return QString();
    return twoDigits(std::llabs(int64_t(state.read<int32_t>(HundredthsOffset))));
}

float TimeTranslator::seconds() const
{
    const State state = ownState("Time: Wrong state type");
    const Components c(state);
    return static_cast<float>(double(c.minutes) * 60.0 + double(c.hours) * 3600.0 +
                              double(c.seconds));
}

float TimeTranslator::hundredth() const
{
    const State state = ownState("Time: Wrong state type");
    const Components c(state);
    return static_cast<float>(double(c.minutes) * 6000.0 + double(c.hours) * 360000.0 +
                              double(c.seconds) * 100.0 + double(c.hundredths));
}

// ---- Notification and JSON
// -----------------------------------------------------------------------

void TimeTranslator::onStateChanged()
{
    emit timeChanged();
    emit flashingChanged();
    Translator::onStateChanged();
}

void TimeTranslator::toJson(QJsonObject& json, State)
{
    json[QStringLiteral("time")] = string();
}

void TimeTranslator::fromJson(QJsonObject json)
{
    // Times are written to state files for reading only; a saved time is never set again.
    Q_UNUSED(json);
}
