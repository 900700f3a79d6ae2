#include "statemap/qml/QmlRedirectStateNodeItem.h"

#include "statemap/tree/StateMap.h"

#include <QQmlEngine>
#include <QtGlobal>

QmlRedirectStateNodeItem::QmlRedirectStateNodeItem(QQuickItem* parent) : QmlStateNodeItem(parent) {}

QmlRedirectStateNodeItem::~QmlRedirectStateNodeItem()
{
    if (m_map)
        disconnect(m_map.data(), nullptr, this, nullptr);
    m_map.reset();
    m_redirects.clear();
}

QString QmlRedirectStateNodeItem::keyOf(const QString& name)
{
    QString key = name;
    if (!key.isEmpty())
        key[0] = key.at(0).toLower();
    return key;
}

QString QmlRedirectStateNodeItem::nameOf(const QString& key)
{
    QString name = key;
    if (!name.isEmpty())
        name[0] = name.at(0).toUpper();
    return name;
}

void QmlRedirectStateNodeItem::setRedirectedPropertyNames(const QStringList& names)
{
    if (names == m_names)
        return;
    m_names = names;
    rebuildRedirectedProperties();
    emit redirectedPropertyNamesChanged(m_names);
}

void QmlRedirectStateNodeItem::stateNodeUpdated()
{
    rebuildRedirectedProperties();
}

void QmlRedirectStateNodeItem::rebuildRedirectedProperties()
{
    m_redirects.clear();
    // Owned here; QML only reads it. A map let go is deleted through the event loop, as QML may be
    // writing to it at this moment.
    QSharedPointer<QQmlPropertyMap> map(new QQmlPropertyMap, &QObject::deleteLater);
    QQmlEngine::setObjectOwnership(map.data(), QQmlEngine::CppOwnership);

    StateMap* stateMap = this->stateMap();
    if (stateNode() && stateMap) {
        const std::string nodePath = stateNode()->getPath();
        for (const QString& name : qAsConst(m_names)) {
            if (name.isEmpty())
                continue;
            const std::string path = nodePath + "/" + name.toStdString();
            RedirectProperty* redirect = stateMap->getRedirectProperty(path);
            if (!redirect) {
                qCritical().noquote()
                    << "Redirected property is null" << QString::fromStdString(path);
                continue;
            }
            m_redirects.insert(name, zul::refptr<RedirectProperty>(redirect));
            map->insert(keyOf(name), QVariant(QStringLiteral("")));
        }
    }

    if (m_map)
        disconnect(m_map.data(), nullptr, this, nullptr);
    m_map = map;
    connect(m_map.data(), &QQmlPropertyMap::valueChanged, this,
            &QmlRedirectStateNodeItem::onRedirectPropertyPathChanged);
    emit redirectedPropertiesMapChanged(m_map.data());
}

void QmlRedirectStateNodeItem::onRedirectPropertyPathChanged(const QString& key,
                                                             const QVariant& value)
{
    if (key.isEmpty())
        return;
    const zul::refptr<RedirectProperty> redirect = m_redirects.value(nameOf(key));
    if (!redirect)
        return;
    const QString path = value.toString();
    // A target is an absolute path of the state map; anything else would only create a stray
    // property under a meaningless key. An empty text removes the redirection.
    if (!path.isEmpty() && !path.startsWith(QLatin1Char('/'))) {
        qWarning().noquote() << "Redirect target is not an absolute path:" << path;
        return;
    }
    redirect->redirect(path.toUtf8().toStdString());
}
