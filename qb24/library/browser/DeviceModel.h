// DeviceModel: the flat list of the drives the library browser shows, one row per mounted drive,
// sorted by upper-cased name (local drives before network drives), with the drive's name, path,
// type, owner, read-only state, migration state, file-system facts, slot and flags as roles
// numbered from 0. updateLocalDevices rebuilds the rows from the facade's mounted drives row by
// row, so views keep their state for untouched rows. Lives on the idle thread; the per-drive
// setters may be called from any thread (they move to the model's thread).
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>
#include <mutex>

class DeviceHost;
class StateMap;

namespace librarian {
class Librarian;
}

class DeviceModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int numberOfDevices READ numberOfDevices NOTIFY numberOfDevicesChanged)

public:
    enum DeviceModelRoles {
        ShortNameRole = 0,
        PathRole,
        TypeRole,
        IdentifierRole,
        ReadOnlyRole,
        HasModifiedTracksRole,
        IsMountableRole,
        FileSystemTypeRole,
        IsMigratingRole,
        IsMigratedRole,
        MigrationProgressRole,
        FileSizeLimitRole,
        IsEjectableRole,
        IsLocalRole,
        DeviceSlotRole,
        IsSupported,
        IsVTRCompatible,
        IsCorrupted,
        LastRole
    };
    Q_ENUM(DeviceModelRoles)

    static constexpr qint64 kFat32FileSizeLimit = 4294967295LL;
    static constexpr qint64 kNoFileSizeLimit = 9223372036854775807LL;

    // host may be null (then the model stays empty).
    DeviceModel(std::weak_ptr<librarian::Librarian> librarian, DeviceHost* host, StateMap* map,
                QObject* parent = nullptr);
    ~DeviceModel() override;

    // Rebuilds the local rows from the facade's mounted drives; true when a row was added or
    // removed. The migrated flags follow the library's registrations.
    bool updateLocalDevices();
    // The first row whose path is exactly `path`; -1 when none.
    int rowOfPath(const QString& path) const;
    bool containsPath(const QString& path) const { return rowOfPath(path) >= 0; }
    // The short name of the drive at path; empty when no row has it.
    QString shortNameOfPath(const QString& path) const;
    // The value of a role of a row (an invalid value outside).
    QVariant value(int row, int role) const;
    // The player number preference's text ("unknown" without one).
    QString currentPlayerName() const;
    int numberOfDevices() const { return m_rows.size(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

public slots:
    void setIsMigrated(QString devicePath, bool isMigrated);
    void setCorrupted(QString devicePath, bool isCorrupted);
    void setMigrationProgress(QString devicePath, float progress);

signals:
    void numberOfDevicesChanged();
    void networkDrivesChanged();

private:
    using Row = QVector<QVariant>;
    Row makeLocalRow(const QString& path) const;
    int findInsertRow(const QString& name, int type) const;
    bool isMigratedPath(const QString& path) const;
    // Sets a role of the row at path (on the model's thread).
    void setRoleOfPath(const QString& path, int role, const QVariant& value);

    std::weak_ptr<librarian::Librarian> m_librarian;
    DeviceHost* m_host;
    StateMap* m_map;
    QVector<Row> m_rows;
    std::mutex m_updateMutex;
};
