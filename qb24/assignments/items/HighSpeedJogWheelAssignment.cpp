#include "assignments/items/HighSpeedJogWheelAssignment.h"

#include "statemap/translators/DeltaActionTranslator.h"
#include "statemap/tree/Property.h"

#include <cmath>

namespace zulAssignments {
namespace Midi {

HighSpeedJogWheelAssignment::HighSpeedJogWheelAssignment(QObject* parent)
    : HighSpeedReceiver(parent)
{
}

void HighSpeedJogWheelAssignment::setTarget(QObjProperty* target)
{
    if (target == m_target.get())
        return;
    zul::refptr<QObjProperty> held(target);
    changeGuarded([&] { m_target.swap(held); });
    emit targetChanged(target);
}

void HighSpeedJogWheelAssignment::setEnabled(bool enabled)
{
    if (m_enabled.exchange(enabled) != enabled)
        emit enabledChanged(enabled);
}

void HighSpeedJogWheelAssignment::processMessages(zulDevice*, int count,
                                                  const zulMidiMessage* messages)
{
    const int channel = m_channel.load();
    const int msbController = m_cc.load();
    const int lsbController = m_lsbcc.load();
    for (int i = 0; i < count; ++i) {
        const auto& b = messages[i].bytes;
        if (b.size() < 3 || b[0] < 0xB0 || b[0] > 0xBF || (b[0] & 0x0F) != channel)
            continue;
        const int ctl = b[1];
        const int v = b[2];
        if (ctl != lsbController) {
            if (ctl == msbController)
                m_pendingMsb = static_cast<quint8>(v);
            continue;
        }
        const quint8 msb = m_pendingMsb;
        m_pendingMsb = 255;
        if (!m_enabled.load()) {
            m_lastPosition = -1.0f;
            continue;
        }
        // An LSB without its MSB gives no position (it would read as one above a whole turn).
        if (msb == 255)
            continue;
        const int raw = v + msb * 128;
        const float pos = static_cast<float>(raw) / 16383.0f;
        if (m_lastPosition < 0) {
            m_lastPosition = pos;
            continue;
        }
        const zul::refptr<Property> property = m_target ? m_target->property() : zul::refptr<Property>();
        const auto delta = property ? property->translatorAs<DeltaActionTranslator>()
                                    : zul::refptr<DeltaActionTranslator>();
        if (!delta || !delta->editable())
            continue;
        float m = (pos - m_lastPosition) * 100.0f;
        if (m > 50)
            m -= 100;
        else if (m < -50)
            m += 100;
        m_lastPosition = pos;
        const float sensitivity = m_sensitivity.load();
        const float smallest = sensitivity * 6.103515625e-05f;
        const float amount = smallest + (sensitivity * std::fabs(m) - smallest) * m_acceleration.load();
        if (m_invert.load() == (m < 0))
            delta->incValue(amount, m_rangeMax.load(), m_rangeMin.load(), m_roundRobin.load(), false,
                            messages[i].timestamp);
        else
            delta->decValue(amount, m_rangeMin.load(), m_rangeMax.load(), m_roundRobin.load(), false,
                            messages[i].timestamp);
    }
}

} // namespace Midi
} // namespace zulAssignments
