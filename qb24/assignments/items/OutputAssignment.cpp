#include "assignments/items/OutputAssignment.h"

#include "assignments/ScriptRoot.h"
#include "statemap/qml/QThreadAwareProperty.h"
#include "statemap/tree/Property.h"

#include <QDebug>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QRegularExpression>

namespace zulAssignments {
namespace Midi {

OutputAssignment::OutputAssignment(QQuickItem* parent)
    : QQuickItem(parent), QPropertyObserver(false)
{
}

OutputAssignment::~OutputAssignment()
{
    m_scriptRoot = nullptr;
    stopObserving();
    if (m_propertyData)
        m_propertyData->deleteLater();
    m_propertyData = nullptr;
    emit propertyDataChanged();
}

void OutputAssignment::stopObserving()
{
    for (const zul::refptr<Property>& property : m_observedProperties)
        property->removeObserver(propertyObserver());
    m_observedProperties.clear();
}

void OutputAssignment::itemChange(ItemChange change, const ItemChangeData& data)
{
    if (change != ItemParentHasChanged || !data.item)
        return;
    QQmlContext* context = QQmlEngine::contextForObject(this);
    if (!context || !context->engine())
        return;
    m_scriptRoot = qobject_cast<ScriptRoot*>(
        context->engine()->rootContext()->contextProperty(QStringLiteral("Brellix")).value<QObject*>());
    setQProperties(m_properties);
    sendIfReady();
}

void OutputAssignment::setQProperties(const QVariant& propertyMap)
{
    if (!m_scriptRoot) {
        m_properties = propertyMap;
        return;
    }
    stopObserving();
    m_properties = propertyMap;
    const QVariantMap map = propertyMap.toMap();
    QString text = QStringLiteral("import QtQuick 2.0\nimport zulAssignments 1.0\n QtObject {");
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const QString key = it.key();
        const QString value = it.value().toString();
        // Keys become QML property names and paths QML strings: only plain names and quoted,
        // escaped paths reach the generated text.
        static const QRegularExpression identifier(QStringLiteral("^[a-z_][A-Za-z0-9_]*$"));
        if (!identifier.match(key).hasMatch()) {
            qWarning() << "Output assignment key is not a property name:" << key;
            continue;
        }
        if (!value.isEmpty()) {
            QThreadAwareProperty* property = m_scriptRoot->getProperty(value);
            if (!property) {
                qWarning().noquote() << "Property" << QStringLiteral("\"%1\"").arg(value)
                                     << "does not exist!";
                continue;
            }
            if (property->property()) {
                m_observedProperties.append(property->property());
                property->property()->addObserver(propertyObserver());
            }
            QString quoted = value;
            quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('"'), QStringLiteral("\\\""));
            text += QStringLiteral("\nproperty QObjProperty _p_%1: Brellix.getProperty(\"%2\")")
                        .arg(key, quoted);
            text += QStringLiteral(
                        "\nproperty var %1: _p_%1 && _p_%1.translator ? _p_%1.translator : null")
                        .arg(key);
        } else {
            const QByteArray signal = QMetaObject::normalizedSignature(
                QStringLiteral("%1Changed()").arg(key).toLatin1().constData());
            const int index = metaObject()->indexOfSignal(signal.constData());
            if (index >= 0) {
                const QMetaMethod slot = metaObject()->method(metaObject()->indexOfSlot("_send()"));
                // Replaces an earlier connection, so a change sends once however often the map
                // was set.
                disconnect(this, metaObject()->method(index), this, slot);
                if (!connect(this, metaObject()->method(index), this, slot))
                    qWarning() << "Failed to connect to" << signal;
            }
        }
    }
    text += QStringLiteral("\n}");
    QQmlContext* context = QQmlEngine::contextForObject(this);
    QObject* created = nullptr;
    if (context && context->engine()) {
        QQmlComponent component(context->engine());
        component.setData(text.toUtf8(),
                          QUrl(QStringLiteral("file:///OutputAssignemnt/PropertyObject/Generated.qml")));
        created = component.create(context);
        if (!created)
            qWarning() << component.errorString();
    }
    if (m_propertyData)
        m_propertyData->deleteLater();
    m_propertyData = created;
    if (created)
        QQmlEngine::setObjectOwnership(created, QQmlEngine::CppOwnership);
    emit propertyDataChanged();
    sendIfReady();
}

void OutputAssignment::stateChanged(Property*)
{
    // Property changes arrive on the changing thread; the send runs on the item's thread.
    if (QThread::currentThread() == thread())
        sendIfReady();
    else
        QMetaObject::invokeMethod(this, "_send", Qt::QueuedConnection);
}

void OutputAssignment::_send()
{
    sendIfReady();
}

void OutputAssignment::componentComplete()
{
    QQuickItem::componentComplete();
    sendIfReady();
}

void OutputAssignment::sendIfReady()
{
    if (!isComponentComplete() || !m_scriptRoot || !m_propertyData)
        return;
    if (m_inSend.exchange(true))
        return;
    const int index = metaObject()->indexOfMethod("send()");
    if (index >= 0)
        metaObject()->method(index).invoke(this, Qt::DirectConnection);
    m_inSend.store(false);
}

} // namespace Midi
} // namespace zulAssignments
