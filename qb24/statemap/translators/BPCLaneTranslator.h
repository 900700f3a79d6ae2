// Translator of one lane of the pattern deck's step sequencer (type code 23): 128 steps, each on
// or off with a velocity, in a 1024-byte state. Offers one Step object per step to QML, and after
// every change works out how long each step's cell is drawn in a straight grid (blocks of 8, 4, 2
// or 1) and in a triplet grid (blocks of 6, 2 or 1). Created on the idle thread with its 128
// steps; the hook runs on the thread that changed the lane, the steps are used on the QML thread.
// A lane never emits stateChanged().
#pragma once

#include "statemap/tree/Translator.h"

#include <array>
#include <atomic>
#include <vector>

class Step;

class BPCLaneTranslator : public Translator
{
    Q_OBJECT

public:
    enum : int32_t { TypeCode = 23, StepCount = 128, EntrySize = 8, PayloadSize = 1024 };
    // Steps whose triplet length is computed (16 groups of 6); later steps read 0.
    enum : int { TripletStepCount = 96 };

    explicit BPCLaneTranslator(Property* owner);
    ~BPCLaneTranslator() override;

    // An empty lane: 128 steps off, velocity 0.
    static State makeEmptyLane();
    static bool isLaneState(const State& state);

    // Recomputes the display lengths and lets each step signal what changed since its last read.
    void onStateChanged() override;
    // Writes the lane's bytes in Base64 as "state".
    void toJson(QJsonObject& json, State state) override;
    // Sets the lane from the Base64 "state" when it decodes to exactly 1024 bytes.
    void fromJson(QJsonObject json) override;

    virtual const char* valueType() const { return "BPCLane"; }

    // Display lengths of a step as last computed (0 outside 0..127).
    int straightLength(int index) const;
    int tripletLength(int index) const;

    // Straight and triplet display lengths of all 128 steps for the given on-flags.
    static void computeStraightLengths(const bool (&on)[StepCount], int32_t (&out)[StepCount]);
    static void computeTripletLengths(const bool (&on)[StepCount], int32_t (&out)[StepCount]);

public slots:
    // The Step of `index`, owned by this translator (QML never deletes it); null outside 0..127
    // or when the lane's property or its translator is gone.
    Step* step(int index);

private:
    void computeLengths(const State& state);

    std::vector<zul::refptr<Step>> m_steps;
    std::array<std::atomic<int32_t>, StepCount> m_straight;
    std::array<std::atomic<int32_t>, StepCount> m_triplet;
};
