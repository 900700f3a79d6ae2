#include "assignments/midi/MidiLog.h"

#include "assignments/midi/DeviceAdapter.h"

namespace zulAssignments {
namespace Midi {

QString MidiLog::lineFor(const zulMidiMessage& message)
{
    const auto& b = message.bytes;
    const int s = b.empty() ? 0 : b[0];
    const int c = s & 0x0F;
    const int d1 = b.size() > 1 ? b[1] : 0;
    const int d2 = b.size() > 2 ? b[2] : 0;
    if (s >= 0x90 && s <= 0x9F && d2 != 0)
        return QStringLiteral("Note-On:\t%1\t%2\t%3").arg(c).arg(d1).arg(d2);
    if ((s >= 0x80 && s <= 0x8F) || (s >= 0x90 && s <= 0x9F))
        return QStringLiteral("Note-Off:\t%1\t%2").arg(c).arg(d1);
    if (s >= 0xB0 && s <= 0xBF)
        return QStringLiteral("CC:\t%1\t%2\t%3").arg(c).arg(d1).arg(d2);
    if (s >= 0xE0 && s <= 0xEF) {
        const float value = static_cast<float>((d2 & 0x7F) * 128 + (d1 & 0x7F)) / 16383.0f;
        return QStringLiteral("Pitch-Bend:\t%1\t%2").arg(c).arg(static_cast<double>(value), 0, 'g', 6);
    }
    const QString dump = QString::fromStdString(toHexString(message));
    switch (s) {
    case 0xF8: return QStringLiteral("MidiClock:\t%1").arg(c);
    case 0xFA: return QStringLiteral("MidiStart:\t%1").arg(c);
    case 0xFB: return QStringLiteral("MidiContinue:\t%1").arg(c);
    case 0xFC: return QStringLiteral("MidiStop:\t%1").arg(c);
    case 0xF0: return QStringLiteral("SysEx:\t%1\t%2").arg(c).arg(dump);
    default: break;
    }
    if (s >= 0xA0 && s <= 0xAF)
        return QStringLiteral("After touch:\t%1\t%2\t%3").arg(c).arg(d1).arg(d2);
    if (s >= 0xF1)
        return QStringLiteral("System Message:\t%1\t%2").arg(c).arg(dump);
    return QString();
}

void MidiLog::midi(const zulMidiMessage& message)
{
    m_lines.append(lineFor(message));
    while (m_lines.size() > kMaxLines)
        m_lines.removeFirst();
    if (m_adapter)
        m_adapter->updateMidiLogProperty();
}

} // namespace Midi
} // namespace zulAssignments
