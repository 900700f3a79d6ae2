#include "assignments/qml/Object.h"

#include "assignments/serializer/QmlGrammar.h"
#include "assignments/serializer/QmlWriter.h"

#include <QDebug>
#include <QFile>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSaveFile>
#include <QSet>

namespace zulAssignments {
namespace Qml {

using Serializer::Component;

Object::Object(QSharedPointer<QQmlEngine> engine) : m_engine(std::move(engine)) {}

Object::~Object()
{
    destroyObjects();
}

bool Object::loadFromUrl(const QUrl& url)
{
    QString path = url.toLocalFile();
    if (path.isEmpty() && url.scheme() == QLatin1String("qrc"))
        path = QStringLiteral(":%1").arg(url.path());
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    const int nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);
    return loadFromString(QString::fromUtf8(bytes));
}

bool Object::loadFromString(const QString& text)
{
    std::string error;
    if (!parse(text.toUtf8().toStdString(), &m_root, &error)) {
        qWarning() << "p.parse failed";
        return false;
    }
    if (!createComponents()) {
        qWarning() << "Creating components failed";
        return false;
    }
    return true;
}

bool Object::parse(const std::string& text, Component* root, std::string* error)
{
    const std::string input = text + "\n";
    std::size_t start = 0;
    while (start < input.size() && std::string(" \t\n\v\f\r").find(input[start]) != std::string::npos)
        ++start;
    const std::string body = input.substr(start);
    std::string stripped;
    std::size_t offset = 0;
    if (!Serializer::stripQmlComments(body, &stripped, &offset)) {
        *error = body.substr(offset);
        qWarning().noquote() << "Failed to remove comments from input code:"
                             << QString::fromStdString(*error);
        return false;
    }
    if (!Serializer::parseQmlDocument(stripped, root, &offset)) {
        *error = stripped.substr(std::min(offset, stripped.size()));
        qWarning().noquote() << "Parsing failed:" << QString::fromStdString(*error);
        return false;
    }
    return true;
}

QObject* Object::objectFor(const Component* component) const
{
    const auto it = m_instances.constFind(component);
    return it == m_instances.constEnd() ? nullptr : it->object.data();
}

Object::ComponentInstance Object::createInstance(const Component& component, bool withChildren,
                                                 QObject* parent, const QString& header)
{
    const QString text = QString::fromStdString(Serializer::toQml(component, withChildren));
    const QString source = header + QLatin1Char('\n') + text;
    QSharedPointer<QQmlComponent> compiled(new QQmlComponent(m_engine.data()));
    compiled->setData(source.toUtf8(), QUrl());
    if (!compiled->isReady()) {
        qWarning() << "Failed loading assignment:";
        QSet<int> errorLines;
        for (const QQmlError& error : compiled->errors()) {
            qWarning().noquote() << "->" << error.toString();
            errorLines.insert(error.line());
        }
        const QStringList lines = source.split(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i) {
            if (errorLines.contains(i + 1))
                qCritical().noquote() << i + 1 << "\u00a6" << lines.at(i);
            else
                qWarning().noquote() << i + 1 << "\u00a6" << lines.at(i);
        }
        qWarning().noquote() << "Error:" << compiled->errorString();
        return ComponentInstance();
    }
    QQmlContext* context = parent ? QQmlEngine::contextForObject(parent) : nullptr;
    if (!context)
        context = m_engine->rootContext();
    QObject* object = compiled->create(context);
    if (object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        auto* item = qobject_cast<QQuickItem*>(object);
        auto* parentItem = qobject_cast<QQuickItem*>(parent);
        if (item && parentItem)
            item->setParentItem(parentItem);
    }
    ComponentInstance instance{compiled, QPointer<QObject>(object)};
    m_instances.insert(&component, instance);
    return instance;
}

bool Object::createComponents()
{
    if (!createInstance(m_root, false, nullptr, QString()).component)
        return false;
    // Rebuilt on every run, so re-creating the root does not repeat the imports.
    m_importHeader.clear();
    for (const std::string& import : m_root.imports)
        m_importHeader += QStringLiteral("import %1\n").arg(QString::fromStdString(import));
    QObject* parent = objectFor(&m_root);
    for (const Component& child : m_root.children) {
        if (!createInstance(child, true, parent, m_importHeader).component)
            return false;
    }
    return true;
}

bool Object::updateComponent(const Component* component)
{
    const auto it = m_instances.find(component);
    if (it == m_instances.end())
        return false;
    if (component == &m_root) {
        destroyObjects();
        return createComponents();
    }
    delete it->object.data();
    m_instances.erase(it);
    return createInstance(*component, true, objectFor(&m_root), m_importHeader).object != nullptr;
}

void Object::destroyObjects()
{
    // Children first: the root's object is their visual parent.
    QList<QPointer<QObject>> objects;
    for (auto it = m_instances.begin(); it != m_instances.end(); ++it) {
        if (it.key() == &m_root)
            objects.append(it->object);
        else
            objects.prepend(it->object);
    }
    for (const QPointer<QObject>& object : objects)
        delete object.data();
    m_instances.clear();
}

bool Object::saveToUrl(const QUrl& url) const
{
    const QString path = url.toLocalFile();
    if (m_root.typeName.empty()) {
        qWarning() << "Not saving an empty assignment document over" << path;
        return false;
    }
    QSaveFile file(path);
    const QByteArray text = QByteArray::fromStdString(Serializer::toQml(m_root, true));
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(text) != text.size()
        || !file.commit()) {
        qWarning() << "Could not save the assignment document to" << path << ":"
                   << file.errorString();
        return false;
    }
    return true;
}

} // namespace Qml
} // namespace zulAssignments
