#include "statemap/qml/QmlStatePropertyItem.h"

#include "statemap/tree/StateMap.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QtGlobal>

QmlStatePropertyPropertyObserver::QmlStatePropertyPropertyObserver(Property* property,
                                                                   QmlStatePropertyItem* item)
    : m_property(property), m_item(item)
{}

void QmlStatePropertyPropertyObserver::translatorChanged(Property*, Translator*)
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    if (!m_item)
        return;
    if (QThread::currentThread() == m_item->thread()) {
        emit m_item->translatorChanged();
        return;
    }
    // A kind change made elsewhere (a translator refused off the idle thread) reaches QML on the
    // item's thread.
    QPointer<QmlStatePropertyItem> item(m_item);
    QMetaObject::invokeMethod(
        m_item,
        [item] {
            if (item)
                emit item->translatorChanged();
        },
        Qt::QueuedConnection);
}

void QmlStatePropertyPropertyObserver::clearItem()
{
    std::lock_guard<std::recursive_mutex> guard(m_mutex);
    m_item = nullptr;
}

QmlStatePropertyItem::QmlStatePropertyItem(QQuickItem* parent) : QQuickItem(parent) {}

QmlStatePropertyItem::~QmlStatePropertyItem()
{
    if (m_binding) {
        m_binding->clearItem();
        // Properties hold observers weakly: the last reference ends the observation.
        m_binding.reset();
    }
}

void QmlStatePropertyItem::setName(const QString& name)
{
    if (name == m_name)
        return;
    m_name = name;
    bindProperty();
    emit nameChanged(m_name);
}

int QmlStatePropertyItem::translatorType() const
{
    if (m_binding && m_binding->property()->translator())
        return m_binding->property()->getType();
    return m_requestedType;
}

void QmlStatePropertyItem::setTranslatorType(int type)
{
    if (type == m_requestedType)
        return;
    m_requestedType = type;
    bindProperty();
    emit translatorTypeChanged(m_requestedType);
}

Translator* QmlStatePropertyItem::translator() const
{
    return m_binding ? m_binding->property()->translator().get() : nullptr;
}

zul::refptr<Property> QmlStatePropertyItem::boundProperty() const
{
    return m_binding ? m_binding->property() : zul::refptr<Property>();
}

void QmlStatePropertyItem::setParentNodeItem(QQuickItem* item)
{
    QmlStateNodeItem* found = nullptr;
    for (QQuickItem* i = item; i && !found; i = i->parentItem())
        found = qobject_cast<QmlStateNodeItem*>(i);
    m_parentNodeItem = found;
    if (!found && window())
        qCritical("QmlStatePropertyItem not instantiated within QmlStateNodeItem");
}

void QmlStatePropertyItem::connectParentNodeItem()
{
    if (QmlStateNodeItem* parent = parentNodeItem())
        connect(parent, &QmlStateNodeItem::stateNodeChanged, this,
                &QmlStatePropertyItem::onParentNodeChanged, Qt::UniqueConnection);
}

void QmlStatePropertyItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change != ItemParentHasChanged)
        return;
    setParentNodeItem(value.item);
    connectParentNodeItem();
    bindProperty();
}

void QmlStatePropertyItem::onParentNodeChanged()
{
    setParentNodeItem(parentItem());
    connectParentNodeItem();
    bindProperty();
}

void QmlStatePropertyItem::bindProperty()
{
    QmlStateNodeItem* parent = parentNodeItem();
    if (!parent || m_binding || m_requestedType < 0)
        return;
    const zul::refptr<StateNode>& node = parent->stateNode();
    if (!node)
        return;
    const std::string path = node->getPath() + "/" + m_name.toStdString();
    zul::refptr<StateMap> map = node->stateMap();
    if (!map)
        return;
    Property* property = map->getProperty(path);
    if (!property)
        return;

    zul::refptr<QmlStatePropertyPropertyObserver> binding(
        new QmlStatePropertyPropertyObserver(property, this));
    // Reports an existing translator at once.
    property->addObserver(binding.get());
    m_binding = binding;

    const int current = property->getType();
    if (current == m_requestedType) {
        emit translatorChanged();
        return;
    }
    if (current != -1) {
        qWarning("%s", qPrintable(QStringLiteral(
                                      "The path %1 could not be created because it already exists")
                                      .arg(QString::fromStdString(path))));
        return;
    }
    zul::refptr<TranslatorFactory> factory = map->translatorFactory();
    const State initial = factory ? factory->createDefaultState(m_requestedType) : State();
    if (initial.type() == -1) {
        qWarning("%s", qPrintable(QStringLiteral("Couldn't create state of type %1 for path %2")
                                      .arg(m_requestedType)
                                      .arg(QString::fromStdString(path))));
        return;
    }
    property->requestState(initial, true);
    emit translatorChanged();
}
