#include "statemap/qml/QmlPropertyObserver.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

void QmlPropertyObserverInternal::stateChanged(Property* property)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!m_item || !property)
        return;
    m_item->onPropertyStateChanged(QString::fromStdString(property->getPath()));
}

void QmlPropertyObserverInternal::clearItem()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_item = nullptr;
}

QmlPropertyObserver::QmlPropertyObserver(QQuickItem* parent)
    : QQuickItem(parent), m_observer(new QmlPropertyObserverInternal(this))
{}

QmlPropertyObserver::~QmlPropertyObserver()
{
    // Waits for a notification that is using the item right now; later ones find no item.
    m_observer->clearItem();
    m_observer.reset();
}

void QmlPropertyObserver::onPropertyStateChanged(const QString& path)
{
    // A disabled item stays registered but announces nothing.
    if (!isEnabled())
        return;
    if (QThread::currentThread() == thread()) {
        emit propertyStateChanged(path);
        return;
    }
    // QML handlers must run on the item's own thread: changes made elsewhere (audio, MIDI or
    // worker threads) are announced through its event loop.
    QPointer<QmlPropertyObserver> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, path] {
            if (self)
                emit self->propertyStateChanged(path);
        },
        Qt::QueuedConnection);
}

void QmlPropertyObserver::setStateMap(StateMap* stateMap)
{
    if (m_stateMap.get() == stateMap)
        return;
    // Only the map is replaced: paths are (un)registered when `paths` is written.
    m_stateMap = stateMap;
    emit stateMapChanged();
}

void QmlPropertyObserver::setPaths(const QStringList& paths)
{
    if (paths == m_paths)
        return;

    // Repeated paths (also those differing only in letter case) keep their first place.
    QStringList unique;
    for (const QString& path : paths) {
        if (!unique.contains(path, Qt::CaseInsensitive))
            unique.append(path);
    }

    if (m_stateMap) {
        QStringList remaining = m_paths;
        for (const QString& path : unique) {
            if (remaining.contains(path, Qt::CaseInsensitive)) {
                // Still watched.
                remaining.removeOne(path);
            } else if (Property* property = m_stateMap->getProperty(path.toStdString())) {
                property->addObserver(m_observer.get());
            }
        }
        for (const QString& path : remaining) {
            if (Property* property = m_stateMap->getProperty(path.toStdString()))
                property->removeObserver(m_observer.get());
        }
    }

    m_paths = unique;
    emit pathsChanged();
}
