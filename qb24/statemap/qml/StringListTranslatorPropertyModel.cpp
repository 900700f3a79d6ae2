#include "statemap/qml/StringListTranslatorPropertyModel.h"

#include "statemap/qml/StringListRows.h"
#include "statemap/translators/ChildListTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QMetaObject>
#include <QThread>

StringListTranslatorPropertyModel::StringListTranslatorPropertyModel(QObject* parent)
    : QStringListModel(parent), QPropertyObserver(false)
{}

StringListTranslatorPropertyModel::~StringListTranslatorPropertyModel()
{
    stopForwarding();
    if (m_watched)
        m_watched->removeObserver(propertyObserver());
    m_watched.reset();
    m_stateProperty.reset();
}

QStringList StringListTranslatorPropertyModel::entriesOf(Property* property)
{
    if (!property)
        return QStringList();
    zul::refptr<Translator> translator = property->translator();
    Translator* t = translator.get();
    if (auto* twoState = dynamic_cast<TwoStateTranslator*>(t))
        return twoState->entries();
    if (auto* list = dynamic_cast<StringListTranslator*>(t))
        return list->entries();
    if (auto* children = dynamic_cast<ChildListTranslator*>(t))
        return children->children();
    return QStringList();
}

void StringListTranslatorPropertyModel::setStateProperty(QObjProperty* property)
{
    if (m_stateProperty.get() == property)
        return;
    if (m_stateProperty && m_watched)
        m_watched->removeObserver(propertyObserver());
    if (!property) {
        m_stateProperty.reset();
        m_watched.reset();
    } else {
        m_stateProperty = property;
        m_watched = property->property();
        // Reports the current state at once, which fills the rows.
        if (m_watched)
            m_watched->addObserver(propertyObserver());
    }
    emit statePropertyChanged();
}

void StringListTranslatorPropertyModel::stateChanged(Property* property)
{
    zul::refptr<Property> held(property);
    if (QThread::currentThread() == thread()) {
        update(held);
        return;
    }
    // Rows belong to the model's thread, where the views read them.
    QMetaObject::invokeMethod(
        this, [this, held] { update(held); }, Qt::QueuedConnection);
}

void StringListTranslatorPropertyModel::update(const zul::refptr<Property>& property)
{
    if (!m_stateProperty || !property || property != m_watched)
        return;
    const QStringList entries = entriesOf(m_watched.get());
    if (entries == m_cached)
        return;
    statemapqml::bringRowsInLine(*this, m_cached, entries);
    m_cached = entries;
}
