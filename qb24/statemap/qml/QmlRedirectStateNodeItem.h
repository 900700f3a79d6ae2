// QmlRedirectStateNodeItem (QML element "RedirectStateNode"): a StateNode item that also owns
// redirect properties under its node, one per name in redirectedPropertyNames, and publishes a
// QQmlPropertyMap in which QML writes, per name, the path the redirect is to point at. Every
// rebuild (after a node update or a new name list) publishes a fresh map with empty values.
// Lives on the idle thread (QML's thread).
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/qml/QmlStateNodeItem.h"
#include "statemap/tree/RedirectProperty.h"

#include <QMap>
#include <QQmlPropertyMap>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

class QmlRedirectStateNodeItem : public QmlStateNodeItem
{
    Q_OBJECT
    Q_PROPERTY(QStringList redirectedPropertyNames READ redirectedPropertyNames WRITE
                   setRedirectedPropertyNames NOTIFY redirectedPropertyNamesChanged)
    Q_PROPERTY(QQmlPropertyMap* redirectedProperties READ redirectedProperties NOTIFY
                   redirectedPropertiesMapChanged)

public:
    explicit QmlRedirectStateNodeItem(QQuickItem* parent = nullptr);
    ~QmlRedirectStateNodeItem() override;

    QStringList redirectedPropertyNames() const { return m_names; }
    void setRedirectedPropertyNames(const QStringList& names);
    QQmlPropertyMap* redirectedProperties() const { return m_map.data(); }

    // The redirect property made for `name`, or null.
    zul::refptr<RedirectProperty> redirectFor(const QString& name) const
    {
        return m_redirects.value(name);
    }

    // Map key of a name (first character in lower case) and back (first character in upper case).
    static QString keyOf(const QString& name);
    static QString nameOf(const QString& key);

signals:
    void redirectedPropertyNamesChanged(QStringList redirectedPropertyNames);
    void redirectedPropertiesMapChanged(QQmlPropertyMap* redirectedProperties);

protected:
    void stateNodeUpdated() override;

private slots:
    void onRedirectPropertyPathChanged(const QString& key, const QVariant& value);

private:
    void rebuildRedirectedProperties();

    QStringList m_names;
    QMap<QString, zul::refptr<RedirectProperty>> m_redirects;
    QSharedPointer<QQmlPropertyMap> m_map;
};
