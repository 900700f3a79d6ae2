#include "statemap/translators/PlatterMidiTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/ControllerPayload.h"

namespace {

bool isPlatterState(const State& state)
{
    return state.type() == PlatterMidiTranslator::TypeCode &&
           state.size() >= PlatterMidiTranslator::PayloadSize;
}

} // namespace

PlatterMidiTranslator::PlatterMidiTranslator(Property* owner) : Translator(owner) {}

PlatterMidiTranslator::~PlatterMidiTranslator() = default;

State PlatterMidiTranslator::makeState(double angleDiff, double timeStampMs,
                                       double motorTimeStampDiffMs)
{
    uint8_t* p = nullptr;
    State state(TypeCode, PayloadSize, p);
    ControllerPayload::put<double>(p, AngleDiffOffset, angleDiff);
    ControllerPayload::put<double>(p, TimeStampMsOffset, timeStampMs);
    ControllerPayload::put<double>(p, MotorTimeStampDiffMsOffset, motorTimeStampDiffMs);
    return state;
}

void PlatterMidiTranslator::setValue(double angleDiff, double timeStampMs,
                                     double motorTimeStampDiffMs)
{
    const State state = getState();
    if (!isPlatterState(state)) {
        qCDebug(lcTranslator) << "PlatterMidi: Wrong Type";
        return;
    }
    uint8_t* p = nullptr;
    State next = State::deepCopy(state, &p);
    ControllerPayload::put<double>(p, AngleDiffOffset, angleDiff);
    ControllerPayload::put<double>(p, TimeStampMsOffset, timeStampMs);
    ControllerPayload::put<double>(p, MotorTimeStampDiffMsOffset, motorTimeStampDiffMs);
    setWholeState(next);
}

double PlatterMidiTranslator::field(int offset) const
{
    const State state = getState();
    if (!isPlatterState(state)) {
        qCDebug(lcTranslator) << "PlatterMidi: Wrong Type";
        return 0.0;
    }
    return state.read<double>(offset);
}

double PlatterMidiTranslator::diff() const
{
    return field(AngleDiffOffset);
}

double PlatterMidiTranslator::motorTimeStampDiffMs() const
{
    return field(MotorTimeStampDiffMsOffset);
}

double PlatterMidiTranslator::timeStampMs() const
{
    return field(TimeStampMsOffset);
}

void PlatterMidiTranslator::onStateChanged()
{
    emit valueChanged();
    Translator::onStateChanged();
}

void PlatterMidiTranslator::toJson(QJsonObject&, State) {}

void PlatterMidiTranslator::fromJson(QJsonObject) {}
