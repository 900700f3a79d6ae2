#include "assignments/midi/DeviceItem.h"

namespace zulAssignments {
namespace Midi {

namespace {
QMetaMethod methodOf(QObject* object, const char* signature)
{
    const QMetaObject* meta = object->metaObject();
    const int index = meta->indexOfMethod(signature);
    return index >= 0 ? meta->method(index) : QMetaMethod();
}

bool callHandler(QObject* object, const QMetaMethod& method, const QVariantList& arguments)
{
    QVariant result;
    QGenericArgument args[4];
    for (int i = 0; i < arguments.size() && i < 4; ++i)
        args[i] = Q_ARG(QVariant, arguments.at(i));
    if (!method.invoke(object, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result), args[0],
                       args[1], args[2], args[3]))
        return false;
    return result.toBool();
}
} // namespace

DeviceItem::DeviceItem(QObject* deviceObject)
    : m_device(deviceObject),
      m_note(methodOf(deviceObject, "note(QVariant,QVariant,QVariant,QVariant)")),
      m_cc(methodOf(deviceObject, "cc(QVariant,QVariant,QVariant,QVariant)")),
      m_pitchBend(methodOf(deviceObject, "pitchBend(QVariant,QVariant,QVariant)")),
      m_sysEx(methodOf(deviceObject, "sysEx(QVariant)"))
{
    const QMetaObject* meta = deviceObject->metaObject();
    const int index = meta->indexOfProperty("deviceInfo");
    if (index >= 0) {
        m_deviceInfo = meta->property(index);
        if (m_deviceInfo.hasNotifySignal()) {
            const QMetaMethod slot = metaObject()->method(
                metaObject()->indexOfSlot("onDeviceInfoChanged()"));
            connect(deviceObject, m_deviceInfo.notifySignal(), this, slot);
        }
    }
}

bool DeviceItem::handleMidi(const zulMidiMessage& message)
{
    const auto& b = message.bytes;
    if (b.empty())
        return false;
    const int status = b[0];
    const QVariant time(message.timestamp);
    const QVariant channel(status & 0x0F);
    const QVariant d1(b.size() > 1 ? int(b[1]) : 0);
    const QVariant d2(b.size() > 2 ? int(b[2]) : 0);
    if (m_note.isValid() && status >= 0x80 && status <= 0x9F)
        return callHandler(m_device, m_note, {time, channel, d1, d2});
    if (m_cc.isValid() && status >= 0xB0 && status <= 0xBF)
        return callHandler(m_device, m_cc, {time, channel, d1, d2});
    if (m_pitchBend.isValid() && status >= 0xE0 && status <= 0xEF) {
        const int raw = ((d2.toInt() & 0x7F) << 7) | (d1.toInt() & 0x7F);
        return callHandler(m_device, m_pitchBend,
                           {time, channel, QVariant(static_cast<float>(raw / 16383.0))});
    }
    if (m_sysEx.isValid() && status == 0xF0)
        return callHandler(m_device, m_sysEx, {QString::fromStdString(toHexString(message))});
    return false;
}

void DeviceItem::onDeviceInfoChanged()
{
    if (m_deviceInfo.isValid() && m_deviceInfo.isReadable())
        emit deviceInfoChanged(m_deviceInfo.read(m_device).toString());
}

} // namespace Midi
} // namespace zulAssignments
