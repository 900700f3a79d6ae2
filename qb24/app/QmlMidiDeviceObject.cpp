#include "app/QmlMidiDeviceObject.h"

#include "statemap/translators/StringMapTranslator.h"

#include <QQmlEngine>
#include <QThread>

QmlMidiDeviceObject::QmlMidiDeviceObject() : QObject(nullptr) {}

QmlMidiDeviceObject::QmlMidiDeviceObject(const QString& deviceName)
    : QObject(nullptr), m_deviceName(deviceName)
{}

QmlMidiDeviceObject::~QmlMidiDeviceObject()
{
    if (m_property)
        m_property->removeObserver(this);
    m_property.reset();
}

void QmlMidiDeviceObject::setObservedProperty(const zul::refptr<Property>& property)
{
    if (m_property)
        m_property->removeObserver(this);
    m_property = property;
    if (m_property)
        m_property->addObserver(this);
}

void QmlMidiDeviceObject::stateChanged(Property* property)
{
    if (!property || property != m_property.get())
        return;
    if (QThread::currentThread() == thread()) {
        update();
        return;
    }
    // The update reads the map when it runs, so several changes in a row end in the latest map.
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
}

QmlMidiDeviceObjectObserver* QmlMidiDeviceObject::getObjectObserver(QString path)
{
    auto it = m_observers.constFind(path);
    if (it != m_observers.constEnd())
        return it.value();
    auto* observer = new QmlMidiDeviceObjectObserver(this);
    QQmlEngine::setObjectOwnership(observer, QQmlEngine::CppOwnership);
    m_observers.insert(path, observer);
    update();
    return observer;
}

void QmlMidiDeviceObject::update()
{
    m_values.clear();
    zul::refptr<StringMapTranslator> map = m_property
                                               ? m_property->translatorAs<StringMapTranslator>()
                                               : zul::refptr<StringMapTranslator>();
    if (!map)
        return;
    QMap<QString, QmlMidiDeviceObjectObserver*> remaining = m_observers;
    const int pairs = map->numEntries();
    for (int i = 0; i < pairs; ++i) {
        const QString key = map->key(uint(i));
        const QString value = map->valueString(uint(i));
        m_values.insert(key, value);
        auto it = remaining.find(key);
        if (it != remaining.end()) {
            it.value()->setAssignmentPath(value);
            remaining.erase(it);
        }
    }
    for (QmlMidiDeviceObjectObserver* observer : remaining)
        observer->setAssignmentPath(QString());
}
