#include "statemap/qml/QmlPropertyFilter.h"

#include "statemap/tree/StateMap.h"

#include <QMetaObject>
#include <QThread>
#include <QVariant>

bool TheFilter::checkStateOperation(StateChannel::MessageType type, const State& state)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    return m_item ? m_item->checkOffer(type, state) : true;
}

void TheFilter::clearItem()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_item = nullptr;
}

QmlPropertyFilter::QmlPropertyFilter(QQuickItem* parent)
    : QQuickItem(parent), m_filter(new TheFilter(this))
{}

QmlPropertyFilter::~QmlPropertyFilter()
{
    m_filter->clearItem();
    m_filter->detach();
    m_filter.reset();
}

void QmlPropertyFilter::setFilterProperty(QObjProperty* property)
{
    if (m_filterProperty.data() == property)
        return;
    // The filter sits on at most one property: taking it off the one it is on also covers a
    // former wrapper that has gone away since.
    m_filter->detach();
    m_filterProperty = property;
    if (property && property->property())
        property->property()->addFilter(m_filter.get());
    emit filterPropertyChanged();
}

void QmlPropertyFilter::setActive(bool active)
{
    if (m_active.load() == active)
        return;
    m_active.store(active);
    emit activeChanged();
}

bool QmlPropertyFilter::lookUpIsActive()
{
    std::call_once(m_methodOnce, [this] {
        const QMetaObject* meta = metaObject(); // the dynamic one of a QML-declared item
        const int index = meta->indexOfMethod("isActive()");
        if (index >= 0)
            m_isActiveMethod = meta->method(index);
    });
    return m_isActiveMethod.isValid();
}

bool QmlPropertyFilter::checkOffer(StateChannel::MessageType type, const State& state)
{
    {
        std::lock_guard<std::mutex> guard(m_offerMutex);
        if (type == m_acceptedKind && state.sameContent(m_acceptedState)) {
            // The offer acceptChange() sent again: it passes once.
            m_acceptedKind = -1;
            m_acceptedState = State();
            return true;
        }
    }

    bool active = m_active.load();
    // A function can only be asked for its answer on the item's own thread; elsewhere `active`
    // alone decides.
    if (lookUpIsActive() && QThread::currentThread() == thread()) {
        QVariant result;
        if (m_isActiveMethod.invoke(this, Qt::DirectConnection, Q_RETURN_ARG(QVariant, result)))
            active = result.toBool();
    }
    if (!active)
        return true;
    if (type != StateChannel::Set && type != StateChannel::Request)
        return true;

    {
        std::lock_guard<std::mutex> guard(m_offerMutex);
        m_heldKind = type;
        m_heldState = state;
    }
    if (QThread::currentThread() == thread())
        emit userInputRequired();
    else
        QMetaObject::invokeMethod(this, &QmlPropertyFilter::userInputRequired,
                                  Qt::QueuedConnection);
    return false;
}

void QmlPropertyFilter::acceptChange()
{
    if (!m_filterProperty)
        return;
    int kind;
    State held;
    {
        std::lock_guard<std::mutex> guard(m_offerMutex);
        m_acceptedKind = m_heldKind;
        m_acceptedState = m_heldState;
        kind = m_heldKind;
        held = m_heldState;
    }
    const zul::refptr<Property>& property = m_filterProperty->property();
    zul::refptr<StateMap> map = property ? property->stateMap() : zul::refptr<StateMap>();
    if (map) {
        const std::string path = property->getPath();
        if (kind == StateChannel::Set)
            map->setState(path, held);
        else if (kind == StateChannel::Request)
            map->request(path, held);
    }
    emit changeAccepted();
}
