// Translator of the movement reports of a motorised platter (type code 26): how far the platter
// turned since the previous report, the host time of the report and the time the motor counted
// between the two. The controller input sets a report on its MIDI thread; the scratch logic reads
// the three numbers back on any thread. Every report sets a whole state; nothing is computed.
#pragma once

#include "statemap/tree/Translator.h"

class PlatterMidiTranslator : public Translator
{
    Q_OBJECT

public:
    enum : int32_t { TypeCode = 26 };
    enum Offset : int {
        AngleDiffOffset = 0,
        TimeStampMsOffset = 8,
        MotorTimeStampDiffMsOffset = 16,
        PayloadSize = 24,
    };

    explicit PlatterMidiTranslator(Property* owner);
    ~PlatterMidiTranslator() override;

    void onStateChanged() override;
    // Platter reports are not kept in state files: nothing is written or read.
    void toJson(QJsonObject& json, State state) override;
    void fromJson(QJsonObject json) override;

    // A platter state holding the three numbers (the controller layer builds the first one).
    static State makeState(double angleDiff = 0.0, double timeStampMs = 0.0,
                           double motorTimeStampDiffMs = 0.0);

public slots:
    // Sets a new whole state with the three numbers, also when they equal the current ones.
    void setValue(double angleDiff, double timeStampMs, double motorTimeStampDiffMs);
    double diff() const;
    double motorTimeStampDiffMs() const;
    double timeStampMs() const;

signals:
    void valueChanged();

private:
    double field(int offset) const;
};
