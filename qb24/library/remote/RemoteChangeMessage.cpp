#include "library/remote/RemoteChangeMessage.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <QRegularExpression>
#include <QString>
#include <QUuid>

bool RemoteChangeMessage::parse(const QJsonObject& payload, RemoteChangeMessage& out)
{
    const QJsonValue uuidValue = payload.value(QStringLiteral("databaseUuid"));
    const QJsonValue idValue = payload.value(QStringLiteral("trackId"));
    if (!uuidValue.isString() || !idValue.isString())
        return false;
    const QString uuid = uuidValue.toString();
    // The library's UUIDs in their text form, with or without braces.
    if (QUuid::fromString(uuid).isNull())
        return false;
    static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,19}$"));
    const QString idText = idValue.toString();
    if (!decimal.match(idText).hasMatch())
        return false;
    bool ok = false;
    const qlonglong id = idText.toLongLong(&ok, 10);
    if (!ok)
        return false;
    out.databaseUuid = uuid.toStdString();
    out.trackId = id;
    return true;
}

QByteArray RemoteChangeMessage::performanceDataChangedText() const
{
    QJsonObject payload;
    payload.insert(QStringLiteral("databaseUuid"), QString::fromStdString(databaseUuid));
    payload.insert(QStringLiteral("trackId"), QString::number(trackId));
    QJsonObject message;
    message.insert(QStringLiteral("korvel.performanceData.changed"), payload);
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}
