#include "statemap/translators/BPCLaneTranslator.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/translators/Step.h"
#include "statemap/tree/Property.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonValue>
#include <QtQml/QQmlEngine>

#include <cstring>

BPCLaneTranslator::BPCLaneTranslator(Property* owner) : Translator(owner)
{
    qRegisterMetaType<Step*>("Step*");
    m_steps.reserve(StepCount);
    for (int i = 0; i < StepCount; ++i)
        m_steps.emplace_back(new Step(i, owner));
    // Until the first change the tables show an empty lane.
    computeLengths(State());
}

BPCLaneTranslator::~BPCLaneTranslator() = default;

State BPCLaneTranslator::makeEmptyLane()
{
    uint8_t* p = nullptr;
    State state(TypeCode, PayloadSize, p);
    std::memset(p, 0, PayloadSize);
    return state;
}

bool BPCLaneTranslator::isLaneState(const State& state)
{
    return state.type() == TypeCode && state.size() == PayloadSize;
}

void BPCLaneTranslator::computeStraightLengths(const bool (&on)[StepCount],
                                               int32_t (&out)[StepCount])
{
    for (int base = 0; base < StepCount; base += 8) {
        auto s = [&](int k) { return on[base + k]; };
        auto any = [&](int from, int to) {
            for (int k = from; k <= to; ++k)
                if (s(k))
                    return true;
            return false;
        };
        // A group of 8 is tiled into aligned blocks of 8, 4, 2 and 1, as coarsely as possible,
        // such that every step that is on (other than the first) begins a block.
        out[base + 0] = s(1) ? 1 : any(2, 3) ? 2 : any(4, 7) ? 4 : 8;
        out[base + 2] = s(3) ? 1 : any(1, 2) ? 2 : 0;
        out[base + 4] = s(5) ? 1 : any(6, 7) ? 2 : any(1, 4) ? 4 : 0;
        out[base + 6] = s(7) ? 1 : any(5, 6) ? 2 : 0;
        for (int k = 1; k < 8; k += 2)
            out[base + k] = s(k) ? 1 : 0;
    }
}

void BPCLaneTranslator::computeTripletLengths(const bool (&on)[StepCount],
                                              int32_t (&out)[StepCount])
{
    for (int base = 0; base < TripletStepCount; base += 6) {
        auto s = [&](int k) { return on[base + k]; };
        // One block of 6 unless a later step is on; then three blocks of 2, each split in two
        // when its second step is on.
        out[base + 0] = s(1) ? 1 : (s(2) || s(3) || s(4) || s(5)) ? 2 : 6;
        out[base + 2] = s(3) ? 1 : (s(1) || s(2) || s(4) || s(5)) ? 2 : 0;
        out[base + 4] = s(5) ? 1 : (s(1) || s(2) || s(3) || s(4)) ? 2 : 0;
        for (int k = 1; k < 6; k += 2)
            out[base + k] = s(k) ? 1 : 0;
    }
    // Steps past the triplet grid are hidden.
    for (int i = TripletStepCount; i < StepCount; ++i)
        out[i] = 0;
}

void BPCLaneTranslator::computeLengths(const State& state)
{
    bool on[StepCount] = {};
    if (isLaneState(state)) {
        for (int i = 0; i < StepCount; ++i)
            on[i] = state.read<int32_t>(i * EntrySize) > 0;
    }
    int32_t straight[StepCount];
    int32_t triplet[StepCount];
    computeStraightLengths(on, straight);
    computeTripletLengths(on, triplet);
    for (int i = 0; i < StepCount; ++i) {
        m_straight[size_t(i)].store(straight[i], std::memory_order_relaxed);
        m_triplet[size_t(i)].store(triplet[i], std::memory_order_relaxed);
    }
}

int BPCLaneTranslator::straightLength(int index) const
{
    return index >= 0 && index < StepCount
               ? m_straight[size_t(index)].load(std::memory_order_relaxed)
               : 0;
}

int BPCLaneTranslator::tripletLength(int index) const
{
    return index >= 0 && index < StepCount
               ? m_triplet[size_t(index)].load(std::memory_order_relaxed)
               : 0;
}

void BPCLaneTranslator::onStateChanged()
{
    const State state = getState();
    computeLengths(state);
    const bool lane = isLaneState(state);
    for (int i = 0; i < StepCount; ++i) {
        const bool on = lane && state.read<int32_t>(i * EntrySize) > 0;
        const int velocity = lane ? state.read<int32_t>(i * EntrySize + 4) : 0;
        m_steps[size_t(i)]->signalChanges(on, velocity, straightLength(i), tripletLength(i));
    }
    // No base hook: a lane never emits stateChanged().
}

Step* BPCLaneTranslator::step(int index)
{
    if (index < 0 || index >= StepCount)
        return nullptr;
    zul::refptr<Property> property = owner();
    if (!property || !property->translator())
        return nullptr;
    Step* s = m_steps[size_t(index)].get();
    QQmlEngine::setObjectOwnership(s, QQmlEngine::CppOwnership);
    return s;
}

void BPCLaneTranslator::toJson(QJsonObject& json, State state)
{
    QByteArray bytes;
    if (state.data())
        bytes = QByteArray(reinterpret_cast<const char*>(state.data()), state.size());
    json[QStringLiteral("state")] = QString::fromLatin1(bytes.toBase64());
}

void BPCLaneTranslator::fromJson(QJsonObject json)
{
    const QByteArray bytes =
        QByteArray::fromBase64(json.value(QStringLiteral("state")).toString().toLatin1());
    const State current = getState();
    if (!isStateOfType(current, TypeCode)) {
        qCDebug(lcTranslator) << "BPCLane: Wrong Type";
        return;
    }
    if (bytes.size() != PayloadSize) {
        qCDebug(lcTranslator) << "BPCLane: Wrong Size";
        return;
    }
    uint8_t* p = nullptr;
    State next(TypeCode, PayloadSize, p);
    std::memcpy(p, bytes.constData(), PayloadSize);
    setWholeState(next);
}
