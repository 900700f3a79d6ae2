#include "statemap/io/StateSerializer.h"

#include "statemap/base/StateMapLogging.h"
#include "statemap/io/ChildListEntries.h"
#include "statemap/io/JsonForm.h"
#include "statemap/io/StateTransformer.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/Translator.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSaveFile>

namespace {

// The name a path is stored under: its last part once one trailing "/" is removed ("/" for the
// root path).
QString entryName(const QString& path)
{
    QString trimmed = path;
    if (trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    const QString name = trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
    return name.isEmpty() ? QStringLiteral("/") : name;
}

} // namespace

StateSerializer::StateSerializer(const zul::refptr<StateMap>& map, StateTransformer* transformer)
    : m_map(map), m_transformer(transformer)
{}

StateSerializer::~StateSerializer() = default;

QJsonObject StateSerializer::buildDocument(const QStringList& paths, const QString& version,
                                           bool* ok)
{
    QJsonObject data;
    bool allWritten = !paths.isEmpty();
    for (const QString& path : paths) {
        if (!serializePath(data, path, QString()))
            allWritten = false;
    }
    if (ok)
        *ok = allWritten;
    QJsonObject info;
    info.insert(QStringLiteral("version"), version);
    QJsonObject document;
    document.insert(QStringLiteral("info"), info);
    document.insert(QStringLiteral("data"), data);
    return document;
}

bool StateSerializer::writeFile(const QString& filePath, const QStringList& paths,
                                const QString& version)
{
    if (paths.isEmpty())
        return false;
    bool ok = false;
    const QJsonObject document = buildDocument(paths, version, &ok);
    if (!ok) {
        qCWarning(lcStatemap) << "State file not written:" << filePath
                              << "a path could not be serialized:" << paths;
        return false;
    }
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);

    // A folder that is not there yet is made: a missing folder must not lose the state.
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!QDir().mkpath(folder)) {
        qCWarning(lcStatemap) << "State file cannot be written:" << filePath
                              << "its folder cannot be made";
        return false;
    }
    // Written beside the target and renamed over it, so a reader never sees half a file and a
    // failed write leaves the previous file as it was.
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(lcStatemap) << "State file cannot be written:" << filePath << file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        qCWarning(lcStatemap) << "State file cannot be written:" << filePath << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCWarning(lcStatemap) << "State file cannot be written:" << filePath << file.errorString();
        return false;
    }
    return true;
}

bool StateSerializer::serializePath(QJsonObject& parent, const QString& path,
                                    const QString& typeText)
{
    if (!m_map)
        return false;
    const int lastSlash = path.lastIndexOf(QLatin1Char('/'));
    const QString parentPath = lastSlash < 0 ? path : path.left(lastSlash);
    const zul::refptr<Property> property = m_map->findProperty(parentPath.toStdString());
    if (!property)
        return serializeNode(parent, path, typeText);

    State state = property->getState();
    if (m_transformer)
        state = m_transformer->transform(parentPath, state);
    const zul::refptr<Translator> translator = property->translator();
    if (!translator)
        return true;
    if (!translatorHasJsonForm(state.type())) {
        qCWarning(lcStatemap) << "State file: property" << parentPath << "of type" << state.type()
                              << "has no JSON form and is left out";
        return true;
    }
    QJsonObject object;
    object.insert(QStringLiteral("type"), int(state.type()));
    translator->toJson(object, state);
    parent.insert(entryName(path), object);
    return true;
}

bool StateSerializer::serializeNode(QJsonObject& parent, const QString& path,
                                    const QString& typeText)
{
    const zul::refptr<Property> childList =
        m_map->findProperty((path + QStringLiteral("children")).toStdString());
    if (!childList)
        return true;
    const State listState = childList->getState();
    if (childList->getType() != 6 || listState.type() != 6)
        return false;

    QJsonObject object;
    if (!typeText.isEmpty())
        object.insert(QStringLiteral("type"), typeText);

    const QVector<ChildListEntry> entries = readChildListEntries(listState);
    QJsonArray order;
    for (const ChildListEntry& entry : entries)
        order.append(entry.name);
    object.insert(QStringLiteral("childorder"), order);

    QJsonObject children;
    for (const ChildListEntry& entry : entries) {
        if (!serializePath(children, path + entry.name + QLatin1Char('/'), entry.type))
            return false;
    }
    if (!children.isEmpty())
        object.insert(QStringLiteral("children"), children);
    parent.insert(entryName(path), object);
    return true;
}
