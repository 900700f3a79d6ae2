#include "statemap/io/StateDeSerializer.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/io/ChildListEntries.h"
#include "statemap/io/JsonForm.h"
#include "statemap/io/VersionCompare.h"
#include "statemap/translators/ChildListTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/StateNode.h"
#include "statemap/tree/Translator.h"
#include "statemap/tree/TranslatorFactory.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QJsonValue>

#include <cmath>

namespace {

const QString kType = QStringLiteral("type");
const QString kChildOrder = QStringLiteral("childorder");
const QString kChildren = QStringLiteral("children");

// The integer part of a JSON number, saturated to the int range (NaN reads as 0).
int truncatedInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483647 - 1;
    return int(std::trunc(value));
}

// The child-list type text stored for a child: its "type" when that is a text; for a property
// (numeric "type") the number rounded as the writer meant it (2.9999 and 3.0 give "3").
QString childTypeText(const QJsonValue& type)
{
    if (type.isString())
        return type.toString();
    if (type.isDouble())
        return QString::number(truncatedInt(type.toDouble() + 0.1));
    return QString();
}

// Checks a node object before anything of it is applied; `problem` names the first fault.
bool validNodeObject(const QJsonObject& object, const QString& path, bool topLevel,
                     QString* problem, int depth = 0)
{
    if (depth > 512) {
        *problem = QStringLiteral("nesting too deep at ") + path;
        return false;
    }
    const QJsonValue type = object.value(kType);
    if (topLevel && type.isDouble()) {
        *problem = QStringLiteral("a property object where a node object belongs at ") + path;
        return false;
    }
    if (!type.isUndefined() && !type.isString() && !type.isDouble()) {
        *problem = QStringLiteral("unknown node type at ") + path;
        return false;
    }
    const QJsonValue order = object.value(kChildOrder);
    if (!order.isUndefined() && !order.isArray()) {
        *problem = QStringLiteral("\"childorder\" is not a list at ") + path;
        return false;
    }
    const QJsonValue childrenValue = object.value(kChildren);
    if (!childrenValue.isUndefined() && !childrenValue.isObject()) {
        *problem = QStringLiteral("\"children\" is not an object at ") + path;
        return false;
    }
    const QJsonObject children = childrenValue.toObject();
    for (const QJsonValue& entry : order.toArray()) {
        if (!entry.isString()) {
            *problem = QStringLiteral("a child name that is not a text at ") + path;
            return false;
        }
        const QString name = entry.toString();
        const QJsonValue child = children.value(name);
        if (child.isUndefined())
            continue; // applied as an empty node object
        if (!child.isObject()) {
            *problem = QStringLiteral("the child \"") + name +
                       QStringLiteral("\" cannot be read at ") + path;
            return false;
        }
        const QJsonObject childObject = child.toObject();
        if (childObject.value(kType).isDouble())
            continue; // a property object: its translator reads it
        if (!validNodeObject(childObject, path + name + QLatin1Char('/'), false, problem,
                             depth + 1))
            return false;
    }
    return true;
}

// Text of `path` after the first occurrence of `prefix` (the whole path when the prefix is empty
// or does not occur).
QString relativeTo(const QString& path, const QString& prefix)
{
    if (path.isEmpty() || prefix.isEmpty())
        return path;
    const int at = path.indexOf(prefix);
    return at < 0 ? path : path.mid(at + prefix.size());
}

} // namespace

StateDeSerializer::StateDeSerializer(const zul::refptr<StateMap>& map,
                                     const QString& applicationVersion)
    : m_map(map), m_applicationVersion(applicationVersion)
{}

StateDeSerializer::~StateDeSerializer() = default;

QJsonObject StateDeSerializer::readJsonFile(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        m_fileBytes.clear();
        return QJsonObject();
    }
    m_fileBytes = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(m_fileBytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCWarning(lcStatemap) << "State file cannot be read:" << filePath
                              << (error.error != QJsonParseError::NoError
                                      ? error.errorString()
                                      : QStringLiteral("not a JSON object"));
        return QJsonObject();
    }
    return document.object();
}

bool StateDeSerializer::setDocument(const QJsonObject& document)
{
    if (!m_applicationVersion.isEmpty()) {
        const QJsonObject info = document.value(QStringLiteral("info")).toObject();
        if (info.isEmpty())
            return false;
        m_fileVersion = info.value(QStringLiteral("version")).toString();
        // 1: the application is older than the file, which it may not understand.
        if (compareVersionStrings(m_applicationVersion, m_fileVersion) == 1)
            return false;
    }
    m_loaded = true;
    m_document = document;
    m_data = document.value(QStringLiteral("data")).toObject();
    m_root = m_data;
    return true;
}

void StateDeSerializer::reset()
{
    m_prefix.clear();
    m_fileVersion.clear();
    m_document = QJsonObject();
    m_rootName.clear();
    m_root = QJsonObject();
    m_data = QJsonObject();
    if (m_map && m_map->deSerializer().get() == this)
        m_map->setDeSerializer(zul::refptr<StateDeSerializerBase>());
}

QJsonObject StateDeSerializer::findObjectForPath(const QJsonObject& data, const QString& path)
{
    QJsonObject level = data;
    QString rest = path;
    for (;;) {
        if (level.isEmpty())
            return QJsonObject();
        const QString given = rest;
        QString trimmed = rest;
        if (trimmed.startsWith(QLatin1Char('/')))
            trimmed.remove(0, 1);
        if (trimmed.endsWith(QLatin1Char('/')))
            trimmed.chop(1);
        const int slash = trimmed.indexOf(QLatin1Char('/'));
        QString head = slash >= 1 ? trimmed.left(slash) : trimmed;
        rest = slash >= 1 ? trimmed.mid(slash) : QString();
        if (head.isEmpty())
            head = given; // the root path "/" is stored under "/"
        const auto it = level.constFind(head);
        if (it == level.constEnd())
            return QJsonObject();
        const QJsonObject object = it.value().toObject();
        if (rest.isEmpty())
            return object;
        level = object.value(kChildren).toObject();
    }
}

bool StateDeSerializer::restoreOnCreate(const std::string& path, const State& defaultState)
{
    const QJsonObject base = m_rootName.isEmpty() ? m_data : m_root.value(kChildren).toObject();
    return restoreProperty(base, m_prefix, QString::fromStdString(path), defaultState);
}

bool StateDeSerializer::restoreProperty(const QJsonObject& base, const QString& prefix,
                                        const QString& path, const State& defaultState)
{
    const QJsonObject object = findObjectForPath(base, relativeTo(path, prefix));
    if (object.isEmpty())
        return false;
    return restorePropertyObject(object, path, defaultState, false);
}

bool StateDeSerializer::restorePropertyObject(const QJsonObject& object, const QString& path,
                                              const State& defaultState, bool force)
{
    if (!m_map)
        return false;
    zul::refptr<Property> property(m_map->getProperty(path.toStdString()));
    if (!property->translator())
        property->requestState(defaultState, true);
    return applyPropertyObject(object, path, force);
}

bool StateDeSerializer::applyPropertyObject(const QJsonObject& object, const QString& path,
                                            bool force)
{
    if (!m_map)
        return false;
    zul::refptr<Property> property(m_map->getProperty(path.toStdString()));
    uint8_t* payload = nullptr;
    State copy = State::deepCopy(property->getState(), &payload);
    const int type = truncatedInt(object.value(kType).toDouble());
    if (!((type != -1 && type == copy.type()) || force))
        return false;
    if (!translatorHasJsonForm(type)) {
        // Child lists, pings, buffers and rings cannot be read from JSON (their translators
        // refuse), and codes without a kind have no translator to read them.
        qCWarning(lcStatemap) << "State file: property" << path << "stored with type" << type
                              << "which has no JSON form; skipped";
        return false;
    }

    const zul::refptr<TranslatorFactory> factory = property->translatorFactory();
    if (factory && payload)
        factory->clearChangeHeader(copy, payload);
    property->requestState(copy, true);

    if (zul::refptr<Translator> translator = property->translator()) {
        translator->resetNonValueRelated();
        translator->fromJson(object);
    } else if (force && factory) {
        property->set(factory->createDefaultState(type), false);
        if (zul::refptr<Translator> created = property->translator())
            created->fromJson(object);
    }
    return true;
}

bool StateDeSerializer::applyNodeObject(const QJsonObject& object, const QString& path)
{
    QString problem;
    if (!validNodeObject(object, path, true, &problem)) {
        qCWarning(lcStatemap) << "State file: node object refused:" << problem;
        return false;
    }
    return applyNodeObjectChecked(object, path);
}

bool StateDeSerializer::applyNodeObjectChecked(const QJsonObject& object, const QString& path)
{
    if (!m_map)
        return false;
    zul::refptr<Property> listProperty(m_map->getProperty((path + kChildren).toStdString()));
    const int listType = listProperty->getType();
    if (listType != ChildListTranslator::StateType && listType != -1)
        return false;
    listProperty->requestState(State::makeEmptyChildList(), true);
    const zul::refptr<ChildListTranslator> list = listProperty->translatorAs<ChildListTranslator>();

    const QJsonObject children = object.value(kChildren).toObject();
    const QJsonArray order = object.value(kChildOrder).toArray();
    for (const QJsonValue& entry : order) {
        const QString name = entry.toString();
        const QJsonObject child = children.value(name).toObject();
        const QJsonValue type = child.value(kType);
        const QString typeText = childTypeText(type);
        if (list) {
            const QByteArray nameBytes = name.toUtf8();
            const QByteArray typeBytes = typeText.toUtf8();
            list->addChild(nameBytes.constData(),
                           typeText.isEmpty() ? nullptr : typeBytes.constData());
        }
        if (type.isDouble())
            applyPropertyObject(child, path + name, false);
        else
            applyNodeObjectChecked(child, path + name + QLatin1Char('/'));
    }
    return true;
}

bool StateDeSerializer::loadNode(StateNode* node, int flags, StateLoadProgress* progress,
                                 bool force)
{
    if (!node || !m_map)
        return false;
    const QString fullPath = QString::fromStdString(node->getPath());
    const QString nodePath = relativeTo(fullPath, m_prefix);
    const QJsonObject object = findObjectForPath(m_data, nodePath);
    if (object.isEmpty())
        return false;

    zul::refptr<Property> listProperty(
        m_map->getProperty((fullPath + QStringLiteral("/children")).toStdString()));
    QStringList existing;
    for (const ChildListEntry& entry : readChildListEntries(listProperty->getState()))
        existing.append(entry.name);

    const QJsonObject children = object.value(kChildren).toObject();
    if (progress && !(progress->done < progress->total && progress->total > 0.0f)) {
        progress->done = 0.0f;
        progress->total = float(children.size());
    }

    auto listed = [&listProperty](const QString& name) {
        for (const ChildListEntry& entry : readChildListEntries(listProperty->getState()))
            if (entry.name == name)
                return true;
        return false;
    };
    auto addEntry = [&listProperty](const QString& name, const QString& typeText) {
        if (const zul::refptr<ChildListTranslator> list =
                listProperty->translatorAs<ChildListTranslator>()) {
            const QByteArray nameBytes = name.toUtf8();
            const QByteArray typeBytes = typeText.toUtf8();
            list->addChild(nameBytes.constData(),
                           typeText.isEmpty() ? nullptr : typeBytes.constData());
        }
    };

    const QJsonArray order = object.value(kChildOrder).toArray();
    for (const QJsonValue& entry : order) {
        const QString name = entry.toString();
        const QJsonObject child = children.value(name).toObject();
        if (child.isEmpty())
            continue;
        const QJsonValue type = child.value(kType);
        if (!type.isDouble()) {
            if (progress && progress->done < progress->total && progress->total > 0.0f)
                progress->report(QCoreApplication::translate("StateDeSerializer", "Reading %1...",
                                                             "Progress in state de-serializer")
                                     .arg(name),
                                 1.0f / progress->total);
            if (!listed(name))
                addEntry(name, childTypeText(type));
            if (flags & 1) {
                if (auto* childNode = dynamic_cast<StateNode*>(node->child(name.toStdString())))
                    childNode->loadState(1, progress);
            }
            existing.removeAll(name);
        } else {
            const QString propertyPath = nodePath + QLatin1Char('/') + name;
            zul::refptr<Property> property(m_map->getProperty(propertyPath.toStdString()));
            restorePropertyObject(child, m_prefix + propertyPath, property->getState(), force);
            existing.removeAll(name);
            if (!listed(name))
                addEntry(name, QStringLiteral("Property"));
        }
    }

    for (const QString& name : qAsConst(existing)) {
        if (auto* childNode = node->child(name.toStdString())) {
            node->removeChildNode(childNode);
        } else {
            node->removePersistentProperty(name.toStdString());
            if (const zul::refptr<ChildListTranslator> list =
                    listProperty->translatorAs<ChildListTranslator>())
                list->removeChild(name.toUtf8().constData());
        }
    }
    return true;
}
