// zulAssignments::Midi::QmlMidiDevice ("Midi" of a controller's scripts): turns script calls into
// MIDI messages sent to every live output port of the controller. Lives on the controller's
// script thread; the output ports serialise their own sends.
#pragma once

#include "devices/zulIdentifiedDevice.h"
#include "devices/zulMidiMessage.h"
#include "statemap/base/refptr.h"

#include <QByteArrayList>
#include <QObject>

#include <atomic>

namespace zulAssignments {
namespace Midi {

class QmlMidiDevice : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
    QmlMidiDevice(zul::refptr<zulIdentifiedDevice> device, bool enabled, QObject* parent = nullptr);

    bool enabled() const { return m_enabled.load(); }
    void setEnabled(bool enabled);
    // Sends the message to every live output port of the device, unless disabled.
    void send(const zulMidiMessage& message);

signals:
    void enabledChanged(bool enabled);

public slots:
    void sendControlChange(int channel, int ccIndex, int value);
    void sendNoteOn(int channel, int noteIndex, int velocity);
    virtual void sendNoteOff(int channel, int noteIndex);
    virtual void sendPitch(int channel, float position);
    virtual void sendAftertouch(int channel, int noteIndex, int aftertouch);
    virtual void sendProgram(int channel, int prg);
    virtual void sendSysEx(const QString& message);
    virtual void sendByteArrays(const QByteArrayList& byteArrays);

private:
    zul::refptr<zulIdentifiedDevice> m_device;
    std::atomic<bool> m_enabled;
};

} // namespace Midi
} // namespace zulAssignments
