// QmlMidiDeviceObjectObserver: what QML binds to for one control of a MIDI controller device: the
// assignment path of the control ("assignmentPath", empty when the control carries no
// assignment) and whether it has one ("isAssigned"). Created by its QmlMidiDeviceObject (its Qt
// parent) on the idle thread and only changed there.
#pragma once

#include <QObject>
#include <QString>

class QmlMidiDeviceObjectObserver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAssigned READ isAssigned NOTIFY assignmentPathChanged)
    Q_PROPERTY(QString assignmentPath READ assignmentPath NOTIFY assignmentPathChanged)

public:
    explicit QmlMidiDeviceObjectObserver(QObject* parent = nullptr);
    ~QmlMidiDeviceObjectObserver() override;

    bool isAssigned() const { return !m_assignmentPath.isEmpty(); }
    QString assignmentPath() const { return m_assignmentPath; }
    // Stores the path and emits assignmentPathChanged() when it differs; true when it did.
    bool setAssignmentPath(const QString& path);

signals:
    void assignmentPathChanged();

private:
    QString m_assignmentPath;
};
