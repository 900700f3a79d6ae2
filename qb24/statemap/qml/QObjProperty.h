// QObjProperty: the Qt object through which QML reaches one property of the state map: its
// translator (the typed object QML binds to and writes through), the translator's type code and
// the property's path. Created only by the program's own code (never by QML) and kept by its
// creator; lives on the idle thread. Translator changes are announced on the thread that made them.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/Translator.h"

#include <QObject>
#include <QString>

class QObjProperty : public QObject, public Property::Observer, public zul::refcounted
{
    Q_OBJECT
    Q_PROPERTY(Translator* translator READ translator NOTIFY translatorChanged)
    Q_PROPERTY(int translatorType READ translatorType NOTIFY translatorChanged)
    Q_PROPERTY(QString path READ path NOTIFY translatorChanged)
    Q_PROPERTY(QString realPath READ realPath NOTIFY translatorChanged)

public:
    // Exists only for the QML type registration: ends the program at once.
    QObjProperty();
    // Wraps `property` (may be null) and registers as its observer, which reports an existing
    // translator at once (translatorChanged() is then emitted during construction).
    QObjProperty(zul::refptr<Property> property, QObject* parent);
    ~QObjProperty() override;

    const zul::refptr<Property>& property() const { return m_property; }

    // The path the property reports (a redirect that points somewhere: its target's path).
    QString path() const;
    // The path under which the wrapped property itself is registered.
    QString realPath() const;

    // Property::Observer
    void translatorChanged(Property* property, Translator* translator) override;

public slots:
    // The property's translator, kept alive by this wrapper until the next call; null without one.
    Translator* translator();
    // The property's type code; -1 without translator or property.
    int translatorType();

signals:
    void translatorChanged();

protected:
    zul::refptr<Property> m_property;

private:
    zul::refptr<Translator> m_translatorCache;
};
