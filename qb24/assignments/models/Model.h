// zulAssignments::Model: base of the item models that let the user interface browse a
// controller's assignments and controls as the state map mirrors them. Keeps a tree of entries,
// rebuilds it 100 ms after the watched child list last changed, updates it in place with row
// notifications, and reads and writes extra roles from state-map properties. Lives on the QML
// (GUI) thread; the watched property may report on any thread, only the timer restart is passed
// over.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/qml/QPropertyObserver.h"

#include <QAbstractItemModel>
#include <QTimer>

#include <memory>
#include <vector>

class Property;
class StateMap;

namespace zulAssignments {

struct ModelEntry
{
    QString name;
    QString value;
    int sortIndex = -1;
    ModelEntry* parent = nullptr;
    int generation = -1;
    std::vector<std::unique_ptr<ModelEntry>> children;
};

struct ModelRole
{
    QString roleName;
    QString pathTemplate;
};

class Model : public QAbstractItemModel, public QPropertyObserver
{
    Q_OBJECT
    Q_PROPERTY(QModelIndex lastAddedIndex READ lastAddedIndex NOTIFY lastAddedIndexChanged)

public:
    static constexpr int kChildPathRole = 356;
    static constexpr int kFirstExtraRole = 257;

    Model(zul::refptr<StateMap> stateMap, const QString& basePath, const QString& watchedPath,
          QList<ModelRole> roles, QObject* parent = nullptr);
    ~Model() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    QHash<int, QByteArray> roleNames() const override;

    // QPropertyObserver
    void stateChanged(Property* property) override;

signals:
    void lastAddedIndexChanged();

public slots:
    virtual void buildEntries() = 0;
    QModelIndex lastAddedIndex() const;
    void _buildEntries();

protected:
    ModelEntry* findOrCreateChild(ModelEntry* parent, const QString& name, const QString& value,
                                  int sortIndex = -1);
    ModelEntry* addOrUpdateEntry(ModelEntry* parent, const QString& name, const QString& value,
                                 int sortIndex);
    void removeStaleEntries(ModelEntry* entry);
    void resetEntries();
    // The string of the property at `path`, or false in *exists when it has no string translator.
    QString stringAt(const QString& path, bool* exists) const;

    ModelEntry* entryOf(const QModelIndex& index) const;
    QModelIndex indexForEntry(const ModelEntry* entry) const;

    QString m_basePath;
    QString m_watchedPath;
    std::unique_ptr<ModelEntry> m_root;
    int m_generation = 0;
    ModelEntry* m_lastAdded = nullptr;
    zul::refptr<StateMap> m_stateMap;
    zul::refptr<Property> m_watchedProperty;
    QList<ModelRole> m_roles;
    QTimer m_buildTimer;

private:
    ModelEntry* insertChild(ModelEntry* parent, std::unique_ptr<ModelEntry> entry);
    void clearLastAddedWithin(const ModelEntry* entry);
};

} // namespace zulAssignments
