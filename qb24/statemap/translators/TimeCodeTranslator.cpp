#include "statemap/translators/TimeCodeTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ControllerPayload.h"

#include <QtCore/QJsonValue>

TimeCodeTranslator::TimeCodeTranslator(Property* owner) : Translator(owner) {}

TimeCodeTranslator::~TimeCodeTranslator() = default;

State TimeCodeTranslator::makeState(int32_t type, int bar, int beat, int tick)
{
    uint8_t* p = nullptr;
    State state(type, PayloadSize, p);
    ControllerPayload::put<int32_t>(p, BarOffset, bar);
    ControllerPayload::put<int32_t>(p, BeatOffset, beat);
    ControllerPayload::put<int32_t>(p, TickOffset, tick);
    return state;
}

TimeCodeTranslator::Position TimeCodeTranslator::position() const
{
    const State state = getState();
    Position pos;
    if ((state.type() != TypeCode && state.type() != LengthTypeCode) || state.size() < PayloadSize)
        return pos;
    pos.valid = true;
    pos.bar = state.read<int32_t>(BarOffset);
    pos.beat = state.read<int32_t>(BeatOffset);
    pos.tick = state.read<int32_t>(TickOffset);
    return pos;
}

QString TimeCodeTranslator::format(int64_t bar, int64_t beat, int64_t tick)
{
    return QStringLiteral("%1| %2| %3")
        .arg(bar)
        .arg(beat)
        .arg(QString::number(tick).rightJustified(3, QLatin1Char('0')));
}

void TimeCodeTranslator::setTimeCode(int bar, int beat, int tick)
{
    const State state = getState();
    if ((state.type() != TypeCode && state.type() != LengthTypeCode) ||
        state.size() < PayloadSize) {
        qCDebug(lcTranslator) << "TimeCode: Wrong Type";
        return;
    }
    uint8_t* p = nullptr;
    State next = State::deepCopy(state, &p);
    ControllerPayload::put<int32_t>(p, BarOffset, bar);
    ControllerPayload::put<int32_t>(p, BeatOffset, beat);
    ControllerPayload::put<int32_t>(p, TickOffset, tick);
    setWholeState(next);
}

QString TimeCodeTranslator::string() const
{
    const Position pos = position();
    return pos.valid ? format(pos.bar + 1, pos.beat + 1, pos.tick) : QString();
}

QString TimeCodeTranslator::beatText() const
{
    const Position pos = position();
    return pos.valid ? QString::number(pos.beat + 1) : QString();
}

QString TimeCodeTranslator::barText() const
{
    const Position pos = position();
    return pos.valid ? QString::number(pos.bar + 1) : QString();
}

QString TimeCodeTranslator::tickText() const
{
    const Position pos = position();
    return pos.valid ? QString::number(pos.tick).rightJustified(3, QLatin1Char('0')) : QString();
}

void TimeCodeTranslator::onStateChanged()
{
    emit timeChanged();
    Translator::onStateChanged();
}

void TimeCodeTranslator::toJson(QJsonObject& json, State)
{
    json[QStringLiteral("time")] = string();
}

void TimeCodeTranslator::fromJson(QJsonObject json)
{
    // Positions are written to state files for reading only.
    Q_UNUSED(json);
}
