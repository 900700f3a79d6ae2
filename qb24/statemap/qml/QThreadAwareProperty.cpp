#include "statemap/qml/QThreadAwareProperty.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QQmlEngine>
#include <QThread>
#include <QtGlobal>

namespace {
void registerTranslatorRefType()
{
    // The queued changeTranslator call carries its argument as this type.
    static const int id = qRegisterMetaType<zul::refptr<Translator>>("zul::refptr<Translator>");
    Q_UNUSED(id);
}
} // namespace

QThreadAwareProperty::QThreadAwareProperty() : QObject(nullptr)
{
    qFatal("%s", qPrintable(QCoreApplication::translate("FatalWarning", "FATAL ERROR!!!")));
}

QThreadAwareProperty::QThreadAwareProperty(zul::refptr<Property> property)
    : QObject(nullptr), m_property(std::move(property))
{
    registerTranslatorRefType();
    if (m_property) {
        // Keeps the object alive through the registration's own strong references while its
        // creator does not hold it yet.
        incrementRefCount();
        m_property->addObserver(this);
        decrementRefCount();
    }
}

QThreadAwareProperty::~QThreadAwareProperty()
{
    if (m_property)
        m_property->removeObserver(this);
    zul::refptr<Translator> old;
    {
        std::lock_guard<std::mutex> guard(m_copyMutex);
        old.swap(m_copy);
    }
    old.reset();
    m_property.reset();
}

QString QThreadAwareProperty::path() const
{
    return m_property ? QString::fromStdString(m_property->getPath()) : QString();
}

zul::refptr<Translator> QThreadAwareProperty::currentCopy() const
{
    std::lock_guard<std::mutex> guard(m_copyMutex);
    return m_copy;
}

Translator* QThreadAwareProperty::translator()
{
    if (QThread::currentThread() != thread())
        return nullptr;
    // This object holds the copy; only this thread replaces it, so the raw pointer stays valid
    // until the next change is installed here.
    return currentCopy().get();
}

int QThreadAwareProperty::translatorType()
{
    return m_property ? m_property->getType() : -1;
}

void QThreadAwareProperty::translatorChanged(Property* property, Translator*)
{
    if (!property)
        return;
    m_pending.fetch_add(1);

    // A redirect stands for the property at the path it reports (its target when it has one).
    Property* target = property;
    if (dynamic_cast<RedirectProperty*>(property)) {
        if (zul::refptr<StateMap> map = property->stateMap()) {
            if (Property* found = map->getProperty(property->getPath()))
                target = found;
        }
    }
    zul::refptr<Property> targetHold(target);

    zul::refptr<Translator> copy;
    const int32_t type = target->getType();
    if (type != -1) {
        zul::refptr<StateMap> map = m_property ? m_property->stateMap() : zul::refptr<StateMap>();
        zul::refptr<TranslatorFactory> factory =
            map ? map->translatorFactory()
                : (m_property ? m_property->translatorFactory() : zul::refptr<TranslatorFactory>());
        if (factory)
            copy = factory->createTranslator(target, type);
    }
    if (copy) {
        copy->replaceState(m_property->getState());
        if (copy->thread() != thread())
            copy->moveToThread(thread());
    }

    if (QThread::currentThread() == thread()) {
        qCDebug(lcThreadAwareProperty()) << "Calling changeTranslator";
        changeTranslator(copy);
    } else {
        qCDebug(lcThreadAwareProperty()) << "Invoking changeTranslator";
        QMetaObject::invokeMethod(this, "changeTranslator", Qt::QueuedConnection,
                                  Q_ARG(zul::refptr<Translator>, copy));
    }
}

void QThreadAwareProperty::changeTranslator(zul::refptr<Translator> translator)
{
    qCDebug(lcThreadAwareProperty())
        << "Changing Translator (" << QThread::currentThreadId() << ")";
    if (translator)
        QQmlEngine::setObjectOwnership(translator.get(), QQmlEngine::CppOwnership);
    {
        std::lock_guard<std::mutex> guard(m_copyMutex);
        m_copy.swap(translator);
    }
    // `translator` now holds the old copy; it is released here, outside the lock.
    translator.reset();

    // Never below 0: a call made by somebody else than a translator change would otherwise keep
    // every later state change away from the copy.
    int32_t pending = m_pending.load();
    while (pending > 0 && !m_pending.compare_exchange_weak(pending, pending - 1)) {
    }
    // Changes made while the copy was on its way did not reach it: once no other copy is pending,
    // it takes the property's state of now.
    if (pending <= 1 && m_property) {
        if (zul::refptr<Translator> installed = currentCopy())
            installed->replaceState(m_property->getState());
    }

    emit translatorChanged();
    qCDebug(lcThreadAwareProperty()) << "Done (" << QThread::currentThreadId() << ")";
}

void QThreadAwareProperty::stateChanged(Property* property)
{
    if (!property)
        return;
    zul::refptr<Translator> copy = currentCopy();
    if (!copy)
        return;
    // A new copy is on its way and already carries the state of the moment it was made.
    if (m_pending.load() != 0)
        return;

    copy->replaceState(property->getState());
    if (QThread::currentThread() == thread()) {
        copy->onStateChanged();
        return;
    }
    // The copy's signals drive QML on this object's thread: announce the change there.
    QMetaObject::invokeMethod(
        this,
        [this, copy] {
            if (currentCopy() == copy)
                copy->onStateChanged();
        },
        Qt::QueuedConnection);
}
