// HierarchyFilterModel: one level of a tree model as a flat list for QML - the children of one
// chosen source item (the source parent); goTo descends into a shown row, goUp climbs a level.
// It follows the source model's inserted, removed and moved rows and its resets under the source
// parent, tells whether the level has rows, and tells when the level left the tree (orphaned;
// the list is then empty until another source parent is chosen). The model's thread (the idle
// thread).
#pragma once

#include <QAbstractProxyModel>
#include <QPersistentModelIndex>
#include <QVariant>

class HierarchyFilterModel : public QAbstractProxyModel
{
    Q_OBJECT
    Q_PROPERTY(QModelIndex sourceParentIndex READ sourceParentIndex WRITE setSourceParentIndex
                   NOTIFY sourceParentIndexChanged)
    Q_PROPERTY(QVariant sourceParentIndexVariant READ sourceParentIndexVariant WRITE
                   setSourceParentIndexVariant NOTIFY sourceParentIndexChanged)
    Q_PROPERTY(bool hasRows READ hasRows NOTIFY hasRowsChanged)
    Q_PROPERTY(bool isOrphan READ isOrphan NOTIFY orphaned)
    Q_PROPERTY(int childRowCount READ childRowCount NOTIFY childRowCountChanged)

public:
    // The source role that holds a level's own count (a list's track count).
    static constexpr int kCountRole = 4;

    explicit HierarchyFilterModel(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* model) override;

    QModelIndex sourceParentIndex() const { return m_sourceParent; }
    Q_INVOKABLE void setSourceParentIndex(const QModelIndex& index);
    QVariant sourceParentIndexVariant() const;
    // A model index, or the JavaScript form of one that QML hands over.
    void setSourceParentIndexVariant(const QVariant& value);
    Q_INVOKABLE void goTo(const QModelIndex& index);
    Q_INVOKABLE void goUp();
    Q_INVOKABLE QModelIndex sourceIndex(int row, int column) const;
    Q_INVOKABLE virtual bool hasDirectChild(const QModelIndex& index) const;
    bool hasRows() const { return m_hasRows; }
    bool isOrphan() const { return m_isOrphan; }
    int childRowCount() const;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QMap<int, QVariant> itemData(const QModelIndex& index) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& index) const override;

signals:
    void sourceParentIndexChanged(QModelIndex parentIndex);
    void sourceParentIndexVariantChanged(QVariant sourceParentIndexVariant);
    void hasRowsChanged(bool hasRows);
    void orphaned();
    void childRowCountChanged(int rowCount);

private:
    // The index stands for the source parent (both invalid for the top level).
    bool designatesSourceParent(const QModelIndex& index) const;
    // The level is shown: a source model and a source parent still in the tree.
    bool showsLevel() const { return sourceModel() && !m_detached; }
    void updateHasRows();
    void onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QVector<int>& roles);
    void onRowsAboutToBeInserted(const QModelIndex& parent, int first, int last);
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void onRowsAboutToBeMoved(const QModelIndex& from, int start, int end, const QModelIndex& to,
                              int row);
    void onRowsMoved(const QModelIndex& from, int start, int end, const QModelIndex& to, int row);

    QPersistentModelIndex m_sourceParent;
    bool m_hasRows = false;
    bool m_removing = false;
    bool m_isOrphan = false;
    // The source parent is being (or was) removed from the tree: the proxy shows no rows.
    bool m_detaching = false;
    bool m_detached = false;
};
