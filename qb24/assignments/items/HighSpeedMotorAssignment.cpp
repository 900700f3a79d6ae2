#include "assignments/items/HighSpeedMotorAssignment.h"

#include "devices/midiInDevice.h"
#include "statemap/translators/PlatterMidiTranslator.h"
#include "statemap/tree/Property.h"

#include <cmath>

namespace zulAssignments {
namespace Midi {

HighSpeedMotorAssignment::HighSpeedMotorAssignment(QObject* parent)
    : HighSpeedReceiver(parent), clockMs([] { return midiInDevice::currentTimestamp() * 1000.0; })
{
}

void HighSpeedMotorAssignment::setTarget(QObjProperty* target)
{
    if (target == m_target.get())
        return;
    zul::refptr<QObjProperty> held(target);
    changeGuarded([&] { m_target.swap(held); });
    emit targetChanged(target);
}

void HighSpeedMotorAssignment::setChannel(int channel)
{
    if (m_channel.exchange(channel) != channel)
        emit channelChanged(channel);
}

void HighSpeedMotorAssignment::setCc(int cc)
{
    if (m_cc.exchange(cc) != cc)
        emit ccChanged(cc);
}

void HighSpeedMotorAssignment::setUsePitchBend(bool usePitchBend)
{
    if (m_usePitchBend == usePitchBend)
        return;
    m_usePitchBend = usePitchBend;
    emit usePitchBendChanged(usePitchBend);
}

void HighSpeedMotorAssignment::setEnabled(bool enabled)
{
    if (m_enabled.exchange(enabled) == enabled)
        return;
    m_awaitingFirstStamp.store(true);
    emit enabledChanged(enabled);
}

double HighSpeedMotorAssignment::motorInterval(int lastStamp, int stamp, double dt)
{
    const double p = kWrapMs;
    int diff = stamp - lastStamp;
    if (diff <= 0)
        diff += 16384;
    double interval = diff / 2822.4;
    interval += (std::trunc(dt / p) - std::trunc(interval / p)) * p;
    const double e = dt - interval;
    if (std::fabs(e - p) < std::fabs(e))
        interval += p;
    else if (std::fabs(e) > std::fabs(e + p) && interval - p >= 0)
        interval -= p;
    if (interval < 0.4)
        interval += p;
    return interval;
}

void HighSpeedMotorAssignment::processMessages(zulDevice*, int count,
                                               const zulMidiMessage* messages)
{
    if (!m_enabled.load())
        return;
    const int channel = m_channel.load();
    for (int i = 0; i < count; ++i) {
        const auto& b = messages[i].bytes;
        if (b.size() < 3 || !m_target)
            continue;
        const int status = b[0];
        if ((status & 0x0F) != channel)
            continue;
        if (status >= 0xB0 && status <= 0xBF && b[1] == m_cc.load()) {
            const int d = b[2] > 63 ? b[2] - 128 : b[2];
            m_pendingAngleDiff = d * 0.1;
        } else if (status >= 0xE0 && status <= 0xEF) {
            const zul::refptr<Property>& property = m_target->property();
            const auto platter = property ? property->translatorAs<PlatterMidiTranslator>()
                                          : zul::refptr<PlatterMidiTranslator>();
            if (!platter)
                continue;
            const double now = clockMs();
            const int stamp = ((b[2] & 0x7F) * 128 + (b[1] & 0x7F)) & 0x3FFF;
            if (m_awaitingFirstStamp.exchange(false) == false) {
                const double interval = motorInterval(m_lastMotorStamp, stamp, now - m_lastStampTimeMs);
                platter->setValue(m_pendingAngleDiff, now, interval);
            }
            m_lastMotorStamp = stamp;
            m_lastStampTimeMs = now;
        }
    }
}

} // namespace Midi
} // namespace zulAssignments
