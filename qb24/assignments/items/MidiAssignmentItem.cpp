#include "assignments/items/MidiAssignmentItem.h"

#include <algorithm>

namespace zulAssignments {
namespace Midi {

namespace {
bool readInt(QObject* object, const char* name, int* value)
{
    bool ok = false;
    *value = object->property(name).toInt(&ok);
    return ok;
}

QMetaMethod handlerOf(QObject* object, const char* signature)
{
    const int index = object->metaObject()->indexOfMethod(signature);
    return index >= 0 ? object->metaObject()->method(index) : QMetaMethod();
}

bool entryOrderLess(const MidiAssignmentItem::AssignmentEntry& a,
                    const MidiAssignmentItem::AssignmentEntry& b)
{
    if (a.channel == 255 || b.channel == 255)
        return a.channel < b.channel;
    return a.isSimple && !b.isSimple;
}
} // namespace

MidiAssignmentItem::MidiAssignmentItem(QQuickItem* parent) : QQuickItem(parent) {}

MidiAssignmentItem::~MidiAssignmentItem()
{
    for (const QMetaObject::Connection& connection : m_childWatchConnections)
        disconnect(connection);
}

void MidiAssignmentItem::itemChange(ItemChange, const ItemChangeData&)
{
    m_needsRescan = true;
}

void MidiAssignmentItem::midiIn(const zulMidiMessage& midiMessage)
{
    if (m_needsRescan)
        rescan();
    dispatch(midiMessage);
}

void MidiAssignmentItem::rescan()
{
    m_needsRescan = false;
    for (const QMetaObject::Connection& connection : m_childWatchConnections)
        disconnect(connection);
    m_childWatchConnections.clear();
    m_entries.clear();
    collectAssignments(this);
    // Stable: entries of equal rank keep the script's order however many there are.
    std::stable_sort(m_entries.begin(), m_entries.end(), entryOrderLess);
}

void MidiAssignmentItem::collectAssignments(QQuickItem* parent)
{
    for (QQuickItem* child : parent->childItems()) {
        m_childWatchConnections.append(
            connect(child, &QQuickItem::childrenChanged, this, [this] { m_needsRescan = true; }));
        int type = 0;
        if (!readInt(child, "type", &type)) {
            collectAssignments(child);
            continue;
        }
        int channel = 0;
        if (!readInt(child, "channel", &channel))
            continue;
        AssignmentEntry entry;
        entry.target = child;
        entry.isSimple = child->property("isSimpleAssignment").toBool();
        entry.normalize = child->property("normalizeValue").toBool();
        int index = 0;
        if ((type & 0xFF) == 1) {
            if (!readInt(child, "note", &index))
                continue;
            entry.handler = handlerOf(child, "onNote(QVariant,QVariant,QVariant)");
        } else if (type & 2) {
            if (!readInt(child, "cc", &index))
                continue;
            if ((type & 0xFF) == 6) {
                int lsb = 0;
                if (!readInt(child, "lsbcc", &lsb))
                    continue;
                entry.lsbController = static_cast<quint8>(lsb);
            }
            entry.handler = handlerOf(child, "onCC(QVariant,QVariant,QVariant)");
        }
        entry.type = static_cast<quint8>(type);
        entry.channel = static_cast<quint8>(channel);
        entry.index = static_cast<quint8>(index);
        m_entries.push_back(entry);
    }
}

void MidiAssignmentItem::dispatch(const zulMidiMessage& message)
{
    const auto& b = message.bytes;
    if (b.size() < 3)
        return;
    const int status = b[0];
    const int channel = status & 0x0F;
    const bool isNote = status >= 0x80 && status <= 0x9F;
    const bool isCc = status >= 0xB0 && status <= 0xBF;
    if (!isNote && !isCc)
        return;
    for (AssignmentEntry& entry : m_entries) {
        if (entry.channel != 255 && entry.channel != channel)
            continue;
        int raw = 0;
        double divisor = 127.0;
        if (isNote) {
            if (entry.type != 1 || (entry.index != 255 && entry.index != b[1]))
                continue;
            raw = (status >= 0x90 && b[2] != 0) ? b[2] : 0;
        } else {
            // Entries of types without a handler match no message.
            if (entry.type == 1 || !(entry.type & 2))
                continue;
            const int ctl = b[1];
            const int v = b[2];
            if (entry.type == 6 && ctl == entry.lsbController) {
                raw = entry.pendingMsb * 128 + v;
                divisor = 16383.0;
            } else {
                if (entry.index != 255 && entry.index != ctl)
                    continue;
                if (entry.type == 6) {
                    entry.pendingMsb = static_cast<quint8>(v);
                    continue;
                }
                raw = v;
            }
        }
        const QVariant value = entry.normalize ? QVariant(static_cast<float>(raw / divisor))
                                               : QVariant(static_cast<unsigned int>(raw));
        entry.handler.invoke(entry.target, Qt::AutoConnection,
                             Q_ARG(QVariant, QVariant::fromValue<unsigned char>(
                                                 static_cast<unsigned char>(channel))),
                             Q_ARG(QVariant, value), Q_ARG(QVariant, QVariant(message.timestamp)));
        if (entry.isSimple && entry.target->property("enabled").toBool())
            break;
    }
}

} // namespace Midi
} // namespace zulAssignments
