// zulAssignments::Midi::MidiAssignmentItem ("MidiAssignment"): the root item of an assignment
// script. Finds the input assignments among its descendants by their properties ("type",
// "channel", "note"/"cc", ...), keeps them in a dispatch list (channel-bound simple ones first,
// any-channel ones last) rebuilt lazily after any change, and calls the "onNote"/"onCC" handler of
// every assignment that matches a message. Lives on the controller's script thread; midiIn is
// called there synchronously.
#pragma once

#include "devices/zulMidiMessage.h"

#include <QList>
#include <QMetaMethod>
#include <QQuickItem>

#include <vector>

namespace zulAssignments {
namespace Midi {

class MidiAssignmentItem : public QQuickItem
{
    Q_OBJECT

public:
    struct AssignmentEntry
    {
        QMetaMethod handler;
        QObject* target = nullptr;
        quint8 type = 0;
        quint8 channel = 0;
        quint8 index = 0;
        quint8 lsbController = 0;
        quint8 pendingMsb = 0;
        bool isSimple = false;
        bool normalize = false;
    };

    explicit MidiAssignmentItem(QQuickItem* parent = nullptr);
    ~MidiAssignmentItem() override;

    // The dispatch list as the last message saw it.
    const std::vector<AssignmentEntry>& entries() const { return m_entries; }

public slots:
    void midiIn(const zulMidiMessage& midiMessage);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;

private:
    void rescan();
    void collectAssignments(QQuickItem* parent);
    void dispatch(const zulMidiMessage& message);

    bool m_needsRescan = false;
    std::vector<AssignmentEntry> m_entries;
    QList<QMetaObject::Connection> m_childWatchConnections;
};

} // namespace Midi
} // namespace zulAssignments
