// QThreadAwareProperty: lets QML running on a controller-script thread use a property although its
// translator belongs to the idle thread. Keeps, on its own thread, a private copy of the property's
// translator, created by the translator factory, kept up to date with the property's state and
// replaced whenever the property's translator is replaced. Writes through the copy go to the
// property itself. Notifications arrive on any thread; the copy is installed, and announces its
// changes to QML, on this object's thread only.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/Translator.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>

class QThreadAwareProperty : public QObject, public Property::Observer, public zul::refcounted
{
    Q_OBJECT
    Q_PROPERTY(Translator* translator READ translator NOTIFY translatorChanged)
    Q_PROPERTY(int translatorType READ translatorType NOTIFY translatorChanged)
    Q_PROPERTY(QString path READ path NOTIFY translatorChanged)

public:
    // Exists only for the QML type registration: ends the program at once.
    QThreadAwareProperty();
    // Wraps `property` and registers as its observer; a property that has a translator gets its
    // first copy installed before the constructor returns. Construct on the thread that will own
    // the object.
    explicit QThreadAwareProperty(zul::refptr<Property> property);
    ~QThreadAwareProperty() override;

    const zul::refptr<Property>& property() const { return m_property; }
    // The path the property reports (a redirect that points somewhere: its target's path).
    QString path() const;
    // Number of copies made but not installed yet.
    int pendingTranslatorChanges() const { return m_pending.load(); }

    // Property::Observer
    void translatorChanged(Property* property, Translator* translator) override;
    void stateChanged(Property* property) override;

public slots:
    // The copy, when called on this object's thread; null from any other thread.
    Translator* translator();
    // The property's type code (-1 without translator).
    int translatorType();
    // Installs a copy (null clears it). Runs on this object's thread.
    void changeTranslator(zul::refptr<Translator> translator);

signals:
    void translatorChanged();

private:
    zul::refptr<Translator> currentCopy() const;

    zul::refptr<Property> m_property;
    // Guards the copy reference: it is replaced on this object's thread while notifications on
    // other threads read it.
    mutable std::mutex m_copyMutex;
    zul::refptr<Translator> m_copy;
    std::atomic<int32_t> m_pending{0};
};
