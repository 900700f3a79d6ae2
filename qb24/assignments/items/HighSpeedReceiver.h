// zulAssignments::Midi::HighSpeedReceiver: base of the assignments served on the MIDI input thread
// (platter motor, high-resolution jog wheel) before messages are queued to the scripts. Setting
// `master` to the script's device object registers the receiver with that device's adapter.
// Created and configured on the script thread; processMessages runs on the input thread under the
// adapter's shared receiver lock, and every change the input thread could see is made under the
// exclusive side.
#pragma once

#include "devices/zulMidiMessage.h"
#include "statemap/base/refptr.h"

#include <QObject>
#include <QPointer>

#include <functional>

class zulDevice;

namespace zulAssignments {
namespace Midi {

class DeviceAdapter;

class HighSpeedReceiver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* master READ master WRITE setMaster NOTIFY masterChanged)

public:
    explicit HighSpeedReceiver(QObject* parent = nullptr);
    ~HighSpeedReceiver() override;

    QObject* master() const { return m_master; }
    // Called on the input thread for every batch of incoming messages.
    virtual void processMessages(zulDevice* device, int count, const zulMidiMessage* messages);

signals:
    void masterChanged(QObject* master);

public slots:
    void setMaster(QObject* master);

protected:
    // Runs `change` so that the input thread never sees it half done.
    void changeGuarded(const std::function<void()>& change);

private:
    void unregister();

    QPointer<QObject> m_master;
    zul::refptr<DeviceAdapter> m_adapter;
};

} // namespace Midi
} // namespace zulAssignments
