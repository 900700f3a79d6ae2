#include "devices/FirmwareInfo.h"

#include "devices/zulIdentifiedDevice.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtDebug>

namespace {

// Longest "firmware.json" read; a description is a few hundred bytes.
constexpr qint64 kMaxDescriptionBytes = 1024 * 1024;

// The texts of a JSON array; false with a warning when it is empty or holds an empty text.
bool readNameList(const QJsonValue& value, QStringList* names, const char* noneText,
                  const char* emptyText)
{
    const QJsonArray array = value.toArray();
    if (array.isEmpty()) {
        qWarning() << noneText;
        return false;
    }
    for (const QJsonValue& element : array) {
        const QString name = element.toString();
        if (name.isEmpty()) {
            qWarning() << emptyText;
            return false;
        }
        *names << name;
    }
    return true;
}

// The parts of an identity reply text: every "0x" removed, split at single blanks (empty parts
// kept); empty unless it has more than `minParts` - 1 parts and parts 1 and 3 are "7e" and "06".
QStringList identityReplyParts(const zulIdentifiedDevice& device, int minParts)
{
    const auto it = device.attributes.find("InquiryResponse");
    if (it == device.attributes.end())
        return QStringList();
    QString text = QString::fromStdString(it->second);
    text.remove(QStringLiteral("0x"));
    const QStringList parts = text.split(QLatin1Char(' '));
    if (parts.size() < minParts || parts[1] != QLatin1String("7e") ||
        parts[3] != QLatin1String("06"))
        return QStringList();
    return parts;
}

} // namespace

bool readFirmwareInfo(FirmwareInfo& info, const QDir& folder)
{
    qDebug() << "Looking for Firmware at:" << folder.absolutePath();
    QFile file(folder.absoluteFilePath(QStringLiteral("firmware.json")));
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    if (file.size() > kMaxDescriptionBytes) {
        qWarning() << "Error parsing info file:" << QStringLiteral("the file is too large") << "("
                   << file.size() << ")";
        return false;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning() << "Error parsing info file:" << error.errorString() << "(" << error.offset
                   << ")";
        return false;
    }
    const QJsonObject object = document.object();
    FirmwareInfo read;
    const QString fileName = object.value(QStringLiteral("filename")).toString();
    if (fileName.isEmpty()) {
        qWarning() << "No filename in info file!";
        return false;
    }
    read.filePath = folder.absoluteFilePath(fileName);
    if (!QFileInfo::exists(read.filePath))
        qWarning() << "Firmware file could not be found (" << read.filePath << ")";
    read.version = object.value(QStringLiteral("version")).toString();
    if (read.version.isEmpty()) {
        qWarning() << "Firmware did not specify version!";
        return false;
    }
    read.minVersion = object.value(QStringLiteral("min-version")).toString();
    read.deviceToFlash = object.value(QStringLiteral("deviceToFlash")).toString();
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type.toLower() == QLatin1String("dfu")) {
        read.type = FirmwareInfo::Dfu;
        if (!readNameList(object.value(QStringLiteral("alt-names")), &read.altNames,
                          "Firmware did not specify any alt-names!",
                          "Firmware did specify empty alt-name!"))
            return false;
        read.stopCommand = object.value(QStringLiteral("stop-command")).toString();
        if (read.stopCommand.isEmpty()) {
            qWarning() << "Firmware did not specify a stop command!";
            return false;
        }
    } else if (type.toLower() == QLatin1String("bin")) {
        read.type = FirmwareInfo::Bin;
    } else {
        qWarning() << "Invalid firmware type (" << type << ")";
        return false;
    }
    if (!readNameList(object.value(QStringLiteral("start-sysex")), &read.startSysExNames,
                      "Firmware did not specify any start-sysex!",
                      "Firmware did specify empty start-sysex-name!"))
        return false;
    read.writeSerial = object.value(QStringLiteral("write-serial")).toBool(false);
    read.serialSysExStart = object.value(QStringLiteral("serial-sysex-start")).toString();
    info = read;
    return true;
}

int compareFirmwareVersions(const QString& a, const QString& b)
{
    const QStringList left = a.split(QLatin1Char('.'));
    const QStringList right = b.split(QLatin1Char('.'));
    for (int i = 0; i < std::max(left.size(), right.size()); ++i) {
        const qulonglong l = i < left.size() ? left[i].trimmed().toULongLong(nullptr, 16) : 0;
        const qulonglong r = i < right.size() ? right[i].trimmed().toULongLong(nullptr, 16) : 0;
        if (l != r)
            return l < r ? -1 : 1;
    }
    return 0;
}

bool isFirmwareFolderName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0));
}

QString versionFromInquiryResponse(const zulIdentifiedDevice& device, int offset)
{
    const QStringList parts = identityReplyParts(device, 16);
    if (parts.isEmpty() || offset < 0 || offset + 4 > parts.size())
        return QString();
    QString version;
    for (int i = 0; i < 4; ++i) {
        // A part that is not hexadecimal reads as 0.
        const uint value = parts[offset + i].toUInt(nullptr, 16);
        version += QString::number(value, 16);
        if (i == 1)
            version += QLatin1Char('.');
    }
    return version;
}

QString serialFromInquiryResponse(const zulIdentifiedDevice& device)
{
    const QStringList parts = identityReplyParts(device, 36);
    QString serial;
    for (int i = 20; i < std::min(35, int(parts.size())); ++i) {
        bool ok = false;
        const uint value = parts[i].toUInt(&ok, 16);
        if (ok && value != 0 && value < 256)
            serial += QChar(value);
    }
    return serial;
}
