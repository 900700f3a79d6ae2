// zulAssignments::Midi::HighSpeedJogWheelAssignment ("HighSpeedJogWheelAssignment"): a jog wheel
// reporting a 14-bit absolute position (MSB controller `cc`, LSB controller `lsbcc`), turned on
// the MIDI input thread into increments and decrements of the target's DeltaActionTranslator.
#pragma once

#include "assignments/items/HighSpeedReceiver.h"
#include "statemap/qml/QObjProperty.h"

#include <atomic>

namespace zulAssignments {
namespace Midi {

class HighSpeedJogWheelAssignment : public HighSpeedReceiver
{
    Q_OBJECT
    Q_PROPERTY(QObjProperty* target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)
    Q_PROPERTY(bool invert READ invert WRITE setInvert)
    Q_PROPERTY(bool roundRobin READ roundRobin WRITE setRoundRobin)
    Q_PROPERTY(int channel READ channel WRITE setChannel)
    Q_PROPERTY(int cc READ cc WRITE setCc)
    Q_PROPERTY(int lsbcc READ lsbcc WRITE setLsbcc)
    Q_PROPERTY(float jogSensitivity READ jogSensitivity WRITE setJogSensitivity)
    Q_PROPERTY(float jogAcceleration READ jogAcceleration WRITE setJogAcceleration)
    Q_PROPERTY(float rangeMin READ rangeMin WRITE setRangeMin)
    Q_PROPERTY(float rangeMax READ rangeMax WRITE setRangeMax)

public:
    explicit HighSpeedJogWheelAssignment(QObject* parent = nullptr);

    QObjProperty* target() const { return m_target.get(); }
    void setTarget(QObjProperty* target);
    bool enabled() const { return m_enabled.load(); }
    void setEnabled(bool enabled);
    bool invert() const { return m_invert.load(); }
    void setInvert(bool v) { m_invert.store(v); }
    bool roundRobin() const { return m_roundRobin.load(); }
    void setRoundRobin(bool v) { m_roundRobin.store(v); }
    int channel() const { return m_channel.load(); }
    void setChannel(int v) { m_channel.store(static_cast<quint8>(v)); }
    int cc() const { return m_cc.load(); }
    void setCc(int v) { m_cc.store(static_cast<quint8>(v)); }
    int lsbcc() const { return m_lsbcc.load(); }
    void setLsbcc(int v) { m_lsbcc.store(static_cast<quint8>(v)); }
    float jogSensitivity() const { return m_sensitivity.load(); }
    void setJogSensitivity(float v) { m_sensitivity.store(v); }
    float jogAcceleration() const { return m_acceleration.load(); }
    void setJogAcceleration(float v) { m_acceleration.store(v); }
    float rangeMin() const { return m_rangeMin.load(); }
    void setRangeMin(float v) { m_rangeMin.store(v); }
    float rangeMax() const { return m_rangeMax.load(); }
    void setRangeMax(float v) { m_rangeMax.store(v); }

    void processMessages(zulDevice* device, int count, const zulMidiMessage* messages) override;

signals:
    void targetChanged(QObject* target);
    void enabledChanged(bool enabled);

private:
    zul::refptr<QObjProperty> m_target;
    std::atomic<bool> m_enabled{false};
    std::atomic<bool> m_invert{false};
    std::atomic<bool> m_roundRobin{true};
    std::atomic<quint8> m_channel{255};
    std::atomic<quint8> m_cc{255};
    std::atomic<quint8> m_lsbcc{255};
    std::atomic<float> m_sensitivity{1.0f};
    std::atomic<float> m_acceleration{1.0f};
    std::atomic<float> m_rangeMin{0.0f};
    std::atomic<float> m_rangeMax{1.0f};
    // Input thread only.
    float m_lastPosition = -1.0f;
    quint8 m_pendingMsb = 255;
};

} // namespace Midi
} // namespace zulAssignments
