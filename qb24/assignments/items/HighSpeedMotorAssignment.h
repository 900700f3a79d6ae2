// zulAssignments::Midi::HighSpeedMotorAssignment ("HighSpeedMotorAssignment"): the motorised
// platter. Angle messages (control change `cc`) and the motor's 14-bit time stamps (pitch bend)
// are turned, on the MIDI input thread, into PlatterMidiTranslator values of the target property:
// angle difference, host time and the motor's interval since the previous stamp.
#pragma once

#include "assignments/items/HighSpeedReceiver.h"
#include "statemap/qml/QObjProperty.h"

#include <atomic>

namespace zulAssignments {
namespace Midi {

class HighSpeedMotorAssignment : public HighSpeedReceiver
{
    Q_OBJECT
    Q_PROPERTY(QObjProperty* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(int channel READ channel WRITE setChannel NOTIFY channelChanged)
    Q_PROPERTY(int cc READ cc WRITE setCc NOTIFY ccChanged)
    Q_PROPERTY(bool usePitchBend READ usePitchBend WRITE setUsePitchBend NOTIFY usePitchBendChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    // One wrap of the 14-bit stamp in milliseconds (2822.4 units per millisecond).
    static constexpr double kWrapMs = 16384.0 / 2822.4;

    explicit HighSpeedMotorAssignment(QObject* parent = nullptr);

    QObjProperty* target() const { return m_target.get(); }
    void setTarget(QObjProperty* target);
    int channel() const { return m_channel.load(); }
    void setChannel(int channel);
    int cc() const { return m_cc.load(); }
    void setCc(int cc);
    bool usePitchBend() const { return m_usePitchBend; }
    bool enabled() const { return m_enabled.load(); }

    void processMessages(zulDevice* device, int count, const zulMidiMessage* messages) override;
    // The motor's interval in ms for a stamp difference, corrected by the host time difference dt.
    static double motorInterval(int lastStamp, int stamp, double dt);

    // Host time in ms; replaceable for tests.
    std::function<double()> clockMs;

signals:
    void targetChanged(QObject* target);
    void channelChanged(int channel);
    void ccChanged(int cc);
    void usePitchBendChanged(bool usePitchBend);
    void enabledChanged(bool enabled);

public slots:
    void setUsePitchBend(bool usePitchBend);
    void setEnabled(bool enabled);

private:
    zul::refptr<QObjProperty> m_target;
    std::atomic<int> m_channel{255};
    std::atomic<int> m_cc{255};
    bool m_usePitchBend = false;
    std::atomic<bool> m_enabled{true};
    std::atomic<bool> m_awaitingFirstStamp{true};
    // Input thread only.
    double m_pendingAngleDiff = 0.0;
    int m_lastMotorStamp = 0;
    double m_lastStampTimeMs = 0.0;
};

} // namespace Midi
} // namespace zulAssignments
