#include "statemap/qml/QObjProperty.h"

#include <QQmlEngine>
#include <QtGlobal>

QObjProperty::QObjProperty() : QObject(nullptr)
{
    qFatal("%s", "QObjProperty::QObjProperty may never be called!");
}

QObjProperty::QObjProperty(zul::refptr<Property> property, QObject* parent)
    : QObject(parent), m_property(std::move(property))
{
    if (m_property) {
        // The registration may hand this object to a strong reference and back while nobody owns
        // it yet; a temporary count keeps that from ending it before its creator takes it.
        incrementRefCount();
        m_property->addObserver(this);
        decrementRefCount();
    }
}

QObjProperty::~QObjProperty()
{
    if (m_property)
        m_property->removeObserver(this);
    m_translatorCache.reset();
    m_property.reset();
}

QString QObjProperty::path() const
{
    return m_property ? QString::fromStdString(m_property->getPath()) : QString();
}

QString QObjProperty::realPath() const
{
    return m_property ? QString::fromStdString(m_property->path()) : QString();
}

void QObjProperty::translatorChanged(Property*, Translator*)
{
    emit translatorChanged();
}

Translator* QObjProperty::translator()
{
    if (!m_property)
        return nullptr;
    m_translatorCache = m_property->translator();
    Translator* translator = m_translatorCache.get();
    // Translators are owned by their properties: a call from JavaScript must never make the
    // JavaScript collector their owner.
    if (translator)
        QQmlEngine::setObjectOwnership(translator, QQmlEngine::CppOwnership);
    return translator;
}

int QObjProperty::translatorType()
{
    return m_property ? m_property->getType() : -1;
}
