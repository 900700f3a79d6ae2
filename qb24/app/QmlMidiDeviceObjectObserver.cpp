#include "app/QmlMidiDeviceObjectObserver.h"

QmlMidiDeviceObjectObserver::QmlMidiDeviceObjectObserver(QObject* parent) : QObject(parent) {}

QmlMidiDeviceObjectObserver::~QmlMidiDeviceObjectObserver() = default;

bool QmlMidiDeviceObjectObserver::setAssignmentPath(const QString& path)
{
    if (path == m_assignmentPath)
        return false;
    m_assignmentPath = path;
    emit assignmentPathChanged();
    return true;
}
