#include "library/browser/DeviceModel.h"

#include "devices/zulDeviceHotPlugger.h"
#include "librarian/Device.h"
#include "librarian/Librarian.h"
#include "library/browser/DeviceHost.h"
#include "library/browser/OwnThread.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <QFileInfo>

DeviceModel::DeviceModel(std::weak_ptr<librarian::Librarian> librarian, DeviceHost* host,
                         StateMap* map, QObject* parent)
    : QAbstractListModel(parent), m_librarian(std::move(librarian)), m_host(host), m_map(map)
{}

DeviceModel::~DeviceModel() = default;

QString DeviceModel::currentPlayerName() const
{
    if (m_map) {
        zul::refptr<Property> player(m_map->findProperty("/Client/Preferences/Player"));
        if (const auto list = player ? player->translatorAs<StringListTranslator>() : nullptr) {
            const QStringList entries = list->entries();
            const int index = list->index();
            if (index >= 0 && index < entries.size())
                return entries.at(index);
        }
    }
    return QStringLiteral("unknown");
}

bool DeviceModel::isMigratedPath(const QString& path) const
{
    // A drive's library is brought to the current schema as it opens: a registered drive is
    // ready.
    const std::shared_ptr<librarian::Librarian> library = m_librarian.lock();
    if (!library)
        return false;
    for (const std::shared_ptr<librarian::Device>& device : library->getDeviceList()) {
        if (device && QString::fromStdString(device->rootPath()) == path)
            return true;
    }
    return false;
}

DeviceModel::Row DeviceModel::makeLocalRow(const QString& path) const
{
    zulDeviceHotPlugger* plugger = m_host->hotPlugger();
    const bool network = isNetworkDrivePath(path);
    Row row(LastRole);
    row[ShortNameRole] = m_host->deviceNameForPath(path);
    row[PathRole] = path;
    int type = zulDeviceHotPlugger::Unknown;
    if (network)
        type = zulDeviceHotPlugger::NETWORK;
    else if (plugger)
        type = plugger->deviceTypeForPath(path);
    row[TypeRole] = type;
    row[IdentifierRole] = currentPlayerName();
    bool readOnly = false;
    if (!network && plugger)
        readOnly = !QFileInfo(path).permission(QFileDevice::WriteUser);
    row[ReadOnlyRole] = readOnly;
    row[HasModifiedTracksRole] = false;
    row[IsMountableRole] = true;
    const int fileSystem = plugger ? plugger->fileSystemTypeForPath(path) : 0;
    row[FileSystemTypeRole] = fileSystem;
    row[IsMigratingRole] = false;
    row[IsMigratedRole] = isMigratedPath(path);
    row[MigrationProgressRole] = -1;
    row[FileSizeLimitRole] =
        fileSystem == zulDeviceHotPlugger::FAT32 ? kFat32FileSizeLimit : kNoFileSizeLimit;
    row[IsEjectableRole] = plugger && type != zulDeviceHotPlugger::SATA;
    row[IsLocalRole] = true;
    row[DeviceSlotRole] =
        plugger ? plugger->slotLabelForDevice(plugger->deviceForPath(path)) : QString();
    const uint32_t supported = plugger ? plugger->supportedFileSystems() : 0;
    row[IsSupported] = supported == 0 || (supported & uint32_t(fileSystem)) != 0;
    row[IsVTRCompatible] = false;
    row[IsCorrupted] = false;
    return row;
}

int DeviceModel::findInsertRow(const QString& name, int type) const
{
    const QString upper = name.toUpper();
    for (int row = 0; row < m_rows.size(); ++row) {
        const int childType = m_rows[row].value(TypeRole).toInt();
        if (type == zulDeviceHotPlugger::NETWORK) {
            if (childType != zulDeviceHotPlugger::NETWORK)
                continue;
        } else if (childType == zulDeviceHotPlugger::NETWORK) {
            return row;
        }
        if (upper < m_rows[row].value(ShortNameRole).toString().toUpper())
            return row;
    }
    return m_rows.size();
}

bool DeviceModel::updateLocalDevices()
{
    if (!m_host)
        return false;
    std::lock_guard<std::mutex> lock(m_updateMutex);
    if (!m_librarian.lock())
        return false;
    const int countBefore = m_rows.size();
    const QStringList mounted = m_host->mountedDrivePaths();
    bool changed = false;
    for (int row = 0; row < m_rows.size();) {
        const QString path = m_rows[row].value(PathRole).toString();
        if (m_rows[row].value(TypeRole).toInt() == zulDeviceHotPlugger::NETWORK ||
            (!mounted.isEmpty() && mounted.contains(path))) {
            ++row;
            continue;
        }
        beginRemoveRows(QModelIndex(), row, row);
        m_rows.remove(row);
        endRemoveRows();
        changed = true;
    }
    for (const QString& path : mounted) {
        if (containsPath(path))
            continue;
        Row values = makeLocalRow(path);
        const int at = findInsertRow(values[ShortNameRole].toString(), values[TypeRole].toInt());
        beginInsertRows(QModelIndex(), at, at);
        m_rows.insert(at, values);
        endInsertRows();
        changed = true;
    }
    // A drive registered with the library since the last update is ready now.
    for (int row = 0; row < m_rows.size(); ++row) {
        const bool migrated = isMigratedPath(m_rows[row].value(PathRole).toString()) &&
                              !m_rows[row].value(IsCorrupted).toBool();
        setData(index(row), migrated, IsMigratedRole);
    }
    if (m_rows.size() != countBefore)
        emit numberOfDevicesChanged();
    return changed;
}

int DeviceModel::rowOfPath(const QString& path) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].value(PathRole).toString() == path)
            return row;
    }
    return -1;
}

QString DeviceModel::shortNameOfPath(const QString& path) const
{
    const int row = rowOfPath(path);
    return row < 0 ? QString() : m_rows[row].value(ShortNameRole).toString();
}

QVariant DeviceModel::value(int row, int role) const
{
    if (row < 0 || row >= m_rows.size() || role < 0 || role >= LastRole)
        return QVariant();
    return m_rows[row].value(role);
}

int DeviceModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

QVariant DeviceModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.model() != this || index.row() >= m_rows.size() || role < 0 ||
        role >= LastRole)
        return QVariant();
    return m_rows[index.row()].value(role);
}

bool DeviceModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.model() != this || index.row() >= m_rows.size() || role < 0 ||
        role >= LastRole)
        return false;
    QVariant& stored = m_rows[index.row()][role];
    if (stored != value) {
        stored = value;
        emit dataChanged(index, index, {role});
    }
    return true;
}

QHash<int, QByteArray> DeviceModel::roleNames() const
{
    static const QHash<int, QByteArray> names{
        {ShortNameRole, "shortName"},
        {PathRole, "path"},
        {TypeRole, "type"},
        {IdentifierRole, "identifier"},
        {ReadOnlyRole, "readOnly"},
        {HasModifiedTracksRole, "hasModifiedTracks"},
        {IsMountableRole, "isMountable"},
        {FileSystemTypeRole, "fileSystemType"},
        {IsMigratingRole, "isMigrating"},
        {IsMigratedRole, "isMigrated"},
        {MigrationProgressRole, "migrationProgress"},
        {FileSizeLimitRole, "FileSizeLimit"},
        {IsEjectableRole, "isEjectable"},
        {IsLocalRole, "isLocal"},
        {DeviceSlotRole, "deviceSlot"},
        {IsSupported, "isSupported"},
        {IsVTRCompatible, "isVTRCompatible"},
        {IsCorrupted, "isCorrupted"},
    };
    return names;
}

void DeviceModel::setRoleOfPath(const QString& path, int role, const QVariant& value)
{
    const int row = rowOfPath(path);
    if (row >= 0)
        setData(index(row), value, role);
}

void DeviceModel::setIsMigrated(QString devicePath, bool isMigrated)
{
    if (postToOwnThread(this,
                        [this, devicePath, isMigrated] { setIsMigrated(devicePath, isMigrated); }))
        return;
    setRoleOfPath(devicePath, IsMigratedRole, isMigrated);
}

void DeviceModel::setCorrupted(QString devicePath, bool isCorrupted)
{
    if (postToOwnThread(this,
                        [this, devicePath, isCorrupted] { setCorrupted(devicePath, isCorrupted); }))
        return;
    setRoleOfPath(devicePath, IsCorrupted, isCorrupted);
    // A drive whose database is corrupted cannot be chosen.
    if (isCorrupted)
        setRoleOfPath(devicePath, IsMigratedRole, false);
}

void DeviceModel::setMigrationProgress(QString devicePath, float progress)
{
    if (postToOwnThread(
            this, [this, devicePath, progress] { setMigrationProgress(devicePath, progress); }))
        return;
    setRoleOfPath(devicePath, MigrationProgressRole, int(0.5f + progress * 100.0f));
}
