#include "devices/zulDeviceIdentifierPrivate.h"

#include "devices/midiDeviceIdentifier.h"
#include "platform/PlatformPaths.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QXmlStreamReader>

namespace {

const char* const kTag = "Device Identifier ( Line:";

// A hexadecimal attribute; 0 when missing or not a number of that width.
quint64 hexAttribute(const QDomElement& element, const char* name, quint64 maximum)
{
    bool ok = false;
    const quint64 value =
        element.attribute(QString::fromLatin1(name)).trimmed().toULongLong(&ok, 16);
    return ok && value <= maximum ? value : 0;
}

int classNumber(const QString& text)
{
    const QString name = text.toLower().trimmed();
    if (name == QLatin1String("midi"))
        return zulDeviceDescription::MidiClass;
    if (name == QLatin1String("audio"))
        return zulDeviceDescription::AudioClass;
    if (name == QLatin1String("asio"))
        return zulDeviceDescription::AsioClass;
    return 0;
}

int connectionTypeOf(const QString& text)
{
    const QString type = text.toLower().trimmed();
    if (type == QLatin1String("usb"))
        return zulDeviceDescription::Usb;
    if (type == QLatin1String("firewire"))
        return zulDeviceDescription::FireWire;
    if (type == QLatin1String("pci"))
        return zulDeviceDescription::Pci;
    return zulDeviceDescription::OtherConnection;
}

// The "property" children with a non-empty name and value; the first of a name wins.
void collectProperties(const QDomElement& parent, std::map<std::string, std::string>& into)
{
    for (QDomElement property = parent.firstChildElement(QStringLiteral("property"));
         !property.isNull(); property = property.nextSiblingElement(QStringLiteral("property"))) {
        const QString name = property.attribute(QStringLiteral("name"));
        const QString value = property.attribute(QStringLiteral("value"));
        if (!name.isEmpty() && !value.isEmpty())
            into.emplace(name.toStdString(), value.toStdString());
    }
}

zul::refptr<zulDeviceDescription> readDescription(const QDomElement& device)
{
    const quint64 vendorId = hexAttribute(device, "vendorId", 0xFFFFFFFFull);
    const quint64 deviceId = hexAttribute(device, "deviceId", ~0ull);
    QString realName = QCoreApplication::translate(
        "QObject", "Unknown", "zulDeviceIdentifier - Unknown Device real name");
    if (device.hasAttribute(QStringLiteral("realName")))
        realName = device.attribute(QStringLiteral("realName"));

    zul::refptr<zulDeviceDescription> description =
        zul::make_ref<zulDeviceDescription>(realName.toStdString());
    description->hasMidiKeyboard =
        device.attribute(QStringLiteral("hasMidiKeyboard")) == QLatin1String("true");
    description->connectionType = connectionTypeOf(device.attribute(QStringLiteral("type")));
    for (QDomElement deviceClass = device.firstChildElement(QStringLiteral("class"));
         !deviceClass.isNull();
         deviceClass = deviceClass.nextSiblingElement(QStringLiteral("class"))) {
        const int number = classNumber(deviceClass.attribute(QStringLiteral("name")));
        std::map<std::string, std::string> properties;
        collectProperties(deviceClass, properties);
        if (!properties.empty())
            description->classProperties.emplace(number, std::move(properties));
        description->classBits |= number;
    }
    for (QDomElement info = device.firstChildElement(QStringLiteral("info")); !info.isNull();
         info = info.nextSiblingElement(QStringLiteral("info")))
        collectProperties(info, description->attributes);
    if (description->connectionType == zulDeviceDescription::FireWire) {
        description->firstIdentifier = uint32_t(deviceId & 0xFFFFFFFFull);
        description->secondIdentifier = uint32_t(deviceId >> 32);
    } else {
        description->firstIdentifier = uint32_t(vendorId);
        description->secondIdentifier = uint32_t(deviceId & 0xFFFFFFFFull);
    }
    return description;
}

} // namespace

zulDeviceIdentifierPrivate::zulDeviceIdentifierPrivate(zulDeviceManager* manager,
                                                       zulDeviceIdentifier* identifier)
    : deviceManager(manager), owner(identifier)
{}

zulDeviceIdentifierPrivate::~zulDeviceIdentifierPrivate()
{
    midiIdentifier.reset();
    audioNameMap.clear();
    requests.clear();
    knownDevices.clear();
}

QString zulDeviceIdentifierPrivate::plainFilePath(const QString& path)
{
    if (!path.startsWith(QLatin1String("vfs:")))
        return path;
    const QString root = platform::PlatformPaths::root();
    if (root.isEmpty())
        return path;
    return QDir::cleanPath(root + QStringLiteral("/vfs/") + path.mid(4));
}

void zulDeviceIdentifierPrivate::readKnownDevices(const QString& path)
{
    if (path.isEmpty()) {
        qCWarning(lcDeviceidentifier) << kTag << 103 << "): Can't find file:" << path;
        return;
    }
    qCWarning(lcDeviceidentifier) << kTag << 108 << "): Found file:" << path;
    QFile file(plainFilePath(path));
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcDeviceidentifier) << kTag << 117 << "): Couldn't open" << path;
        qCWarning(lcDeviceidentifier) << kTag << 118 << "): "
                                      << "Current working dir:" << QDir::currentPath();
        return;
    }
    if (file.size() > kMaxFileBytes) {
        qCWarning(lcDeviceidentifier) << "Known-devices file" << path << "is larger than"
                                      << kMaxFileBytes << "bytes; it is not read";
        return;
    }
    QDomDocument document;
    // The stream reader bounds entity expansion; the file is read whole or not at all.
    QXmlStreamReader reader(&file);
    QString message;
    int line = 0;
    int column = 0;
    if (!document.setContent(&reader, false, &message, &line, &column)) {
        qCWarning(lcDeviceidentifier) << kTag << 122 << "): Failed to load" << path
                                      << "error:" << message << "at:" << line << column;
        return;
    }
    file.close();
    const QDomElement root = document.documentElement();
    if (root.isNull())
        return;

    if (knownDevices.capacity() < std::size_t(kReservedDescriptions))
        knownDevices.reserve(kReservedDescriptions);
    const QDomNodeList requestElements = root.elementsByTagName(QStringLiteral("IdRequest"));
    for (int i = 0; i < requestElements.size(); ++i) {
        if (int(requests.size()) >= kMaxRequests) {
            qCWarning(lcDeviceidentifier)
                << "Known-devices file" << path << "has more than" << kMaxRequests
                << "identity requests; the others are ignored";
            break;
        }
        requests.push_back(
            requestElements.at(i).toElement().attribute(QStringLiteral("message")).toStdString());
    }
    for (QDomElement device = root.firstChildElement(QStringLiteral("Device")); !device.isNull();
         device = device.nextSiblingElement(QStringLiteral("Device"))) {
        if (int(knownDevices.size()) >= kMaxDescriptions) {
            qCWarning(lcDeviceidentifier) << "Known-devices file" << path << "has more than"
                                          << kMaxDescriptions << "devices; the others are ignored";
            break;
        }
        knownDevices.push_back(readDescription(device));
    }

    if (lcDeviceidentifier().isDebugEnabled()) {
        QFile again(plainFilePath(path));
        if (again.open(QIODevice::ReadOnly | QIODevice::Text))
            qCDebug(lcDeviceidentifier).noquote()
                << "Known device file content:" << QString::fromUtf8(again.readAll());
    }
}
