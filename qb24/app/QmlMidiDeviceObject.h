// QmlMidiDeviceObject: the user interface's view of one MIDI controller device's simple
// assignments, the StringMap property "/Client/Assignments/<device>/Assignment/SimpleAssignments"
// (control path -> assignment path). QML asks it for one QmlMidiDeviceObjectObserver per control
// path and binds to the observer, which follows the map. Lives on the idle thread, where QML
// uses it; the map may be changed on any thread (controller scripts run on their device's MIDI
// thread): such a change is handed to the idle thread and applied there, so the observers change
// and signal only on the thread QML reads them on.
#pragma once

#include "app/QmlMidiDeviceObjectObserver.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"

#include <QMap>
#include <QObject>
#include <QString>

class QmlMidiDeviceObject : public QObject, public Property::Observer, public zul::refcounted
{
    Q_OBJECT

public:
    // For the QML type registration: an object without device and property.
    QmlMidiDeviceObject();
    explicit QmlMidiDeviceObject(const QString& deviceName);
    ~QmlMidiDeviceObject() override;

    // Keeps the simple-assignments property and observes it (which reports its map at once).
    void setObservedProperty(const zul::refptr<Property>& property);
    QString deviceName() const { return m_deviceName; }
    // The object's copy of the map, control path -> assignment path.
    QMap<QString, QString> values() const { return m_values; }

    // Property::Observer: a change of the observed map (any thread).
    void stateChanged(Property* property) override;

public slots:
    // The observer of `path` (created on first request; the same object afterwards). The object
    // keeps it as its Qt child; QML does not own it.
    QmlMidiDeviceObjectObserver* getObjectObserver(QString path);

private:
    // Reads the map and brings the observers up to date (idle thread).
    void update();

    QString m_deviceName;
    QMap<QString, QString> m_values;
    zul::refptr<Property> m_property;
    QMap<QString, QmlMidiDeviceObjectObserver*> m_observers;
};
