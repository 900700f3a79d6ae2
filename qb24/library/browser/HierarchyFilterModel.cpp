#include "library/browser/HierarchyFilterModel.h"

#include <QJSValue>
#include <QLoggingCategory>

HierarchyFilterModel::HierarchyFilterModel(QObject* parent) : QAbstractProxyModel(parent) {}

void HierarchyFilterModel::setSourceModel(QAbstractItemModel* model)
{
    beginResetModel();
    if (QAbstractItemModel* old = sourceModel())
        disconnect(old, nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(model);
    if (model) {
        connect(model, &QAbstractItemModel::dataChanged, this,
                &HierarchyFilterModel::onDataChanged);
        connect(model, &QAbstractItemModel::layoutAboutToBeChanged, this,
                &QAbstractItemModel::layoutAboutToBeChanged);
        connect(model, &QAbstractItemModel::layoutChanged, this,
                &QAbstractItemModel::layoutChanged);
        connect(model, &QAbstractItemModel::rowsAboutToBeInserted, this,
                &HierarchyFilterModel::onRowsAboutToBeInserted);
        connect(model, &QAbstractItemModel::rowsInserted, this,
                &HierarchyFilterModel::onRowsInserted);
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                &HierarchyFilterModel::onRowsAboutToBeRemoved);
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                &HierarchyFilterModel::onRowsRemoved);
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this,
                [this] { beginResetModel(); });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            endResetModel();
            updateHasRows();
        });
        connect(model, &QAbstractItemModel::rowsAboutToBeMoved, this,
                &HierarchyFilterModel::onRowsAboutToBeMoved);
        connect(model, &QAbstractItemModel::rowsMoved, this, &HierarchyFilterModel::onRowsMoved);
    }
    endResetModel();
    updateHasRows();
}

void HierarchyFilterModel::setSourceParentIndex(const QModelIndex& index)
{
    beginResetModel();
    m_sourceParent = index;
    m_detached = false;
    endResetModel();
    updateHasRows();
    emit sourceParentIndexChanged(m_sourceParent);
}

QVariant HierarchyFilterModel::sourceParentIndexVariant() const
{
    return QVariant::fromValue(m_sourceParent);
}

void HierarchyFilterModel::setSourceParentIndexVariant(const QVariant& value)
{
    if (value.canConvert<QModelIndex>()) {
        setSourceParentIndex(value.value<QModelIndex>());
        return;
    }
    if (value.canConvert<QJSValue>()) {
        const QJSValue object = value.value<QJSValue>();
        for (const char* name : {"column", "internalId", "model", "parent", "row"}) {
            if (!object.hasProperty(QString::fromLatin1(name)))
                return;
        }
        auto* model = qobject_cast<QAbstractItemModel*>(object.property("model").toQObject());
        if (!model)
            return;
        const QModelIndex parent = object.property("parent").toVariant().value<QModelIndex>();
        setSourceParentIndex(model->index(object.property("row").toInt(),
                                          object.property("column").toInt(), parent));
        return;
    }
    qWarning() << "Invalid variant provided to setSourceParentIndexVariant, type:"
               << value.typeName();
}

void HierarchyFilterModel::goTo(const QModelIndex& index)
{
    setSourceParentIndex(mapToSource(index));
}

void HierarchyFilterModel::goUp()
{
    if (sourceModel() && m_sourceParent.isValid())
        setSourceParentIndex(m_sourceParent.parent());
}

QModelIndex HierarchyFilterModel::sourceIndex(int row, int column) const
{
    return sourceModel() ? sourceModel()->index(row, column, m_sourceParent) : QModelIndex();
}

bool HierarchyFilterModel::hasDirectChild(const QModelIndex& index) const
{
    return mapFromSource(index).isValid();
}

int HierarchyFilterModel::childRowCount() const
{
    return sourceModel() ? sourceModel()->data(m_sourceParent, kCountRole).toInt() : 0;
}

bool HierarchyFilterModel::designatesSourceParent(const QModelIndex& index) const
{
    return m_sourceParent.isValid() ? index == m_sourceParent : !index.isValid();
}

void HierarchyFilterModel::updateHasRows()
{
    bool rows = false;
    if (showsLevel()) {
        if (sourceModel()->canFetchMore(m_sourceParent))
            sourceModel()->fetchMore(m_sourceParent);
        rows = sourceModel()->rowCount(m_sourceParent) > 0;
    }
    if (rows == m_hasRows)
        return;
    m_hasRows = rows;
    emit hasRowsChanged(m_hasRows);
}

QModelIndex HierarchyFilterModel::index(int row, int column, const QModelIndex& parent) const
{
    if (!showsLevel() || parent.isValid() || row < 0 || column < 0)
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex HierarchyFilterModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int HierarchyFilterModel::rowCount(const QModelIndex& parent) const
{
    return showsLevel() && !parent.isValid() ? sourceModel()->rowCount(m_sourceParent) : 0;
}

int HierarchyFilterModel::columnCount(const QModelIndex& parent) const
{
    return showsLevel() && !parent.isValid() ? sourceModel()->columnCount(m_sourceParent) : 0;
}

bool HierarchyFilterModel::hasChildren(const QModelIndex& parent) const
{
    return rowCount(parent) > 0;
}

bool HierarchyFilterModel::canFetchMore(const QModelIndex& parent) const
{
    return showsLevel() && !parent.isValid() && sourceModel()->canFetchMore(m_sourceParent);
}

void HierarchyFilterModel::fetchMore(const QModelIndex& parent)
{
    if (showsLevel() && !parent.isValid())
        sourceModel()->fetchMore(m_sourceParent);
}

QModelIndex HierarchyFilterModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!showsLevel() || !proxyIndex.isValid())
        return QModelIndex();
    return sourceModel()->index(proxyIndex.row(), proxyIndex.column(), m_sourceParent);
}

QModelIndex HierarchyFilterModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!showsLevel() || !sourceIndex.isValid() || !designatesSourceParent(sourceIndex.parent()))
        return QModelIndex();
    return createIndex(sourceIndex.row(), sourceIndex.column());
}

QVariant HierarchyFilterModel::data(const QModelIndex& index, int role) const
{
    return showsLevel() ? sourceModel()->data(mapToSource(index), role) : QVariant();
}

QMap<int, QVariant> HierarchyFilterModel::itemData(const QModelIndex& index) const
{
    return showsLevel() ? sourceModel()->itemData(mapToSource(index)) : QMap<int, QVariant>();
}

QModelIndex HierarchyFilterModel::sibling(int row, int column, const QModelIndex& index) const
{
    // An invalid index asks for the source parent's sibling (a source index); a row of this list
    // for another row of it.
    if (!index.isValid())
        return sourceModel() && m_sourceParent.isValid() ? m_sourceParent.sibling(row, column)
                                                         : QModelIndex();
    return index.model() == this ? this->index(row, column) : QModelIndex();
}

void HierarchyFilterModel::onDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QVector<int>& roles)
{
    // The shown rows' own changes: reported with this model's indexes.
    if (showsLevel() && designatesSourceParent(topLeft.parent()) &&
        designatesSourceParent(bottomRight.parent())) {
        emit dataChanged(createIndex(topLeft.row(), topLeft.column()),
                         createIndex(bottomRight.row(), bottomRight.column()), roles);
        return;
    }
    // The level's own item: its count.
    if (m_sourceParent.isValid() && topLeft == m_sourceParent && bottomRight == m_sourceParent &&
        (roles.isEmpty() || roles.contains(kCountRole)))
        emit childRowCountChanged(childRowCount());
}

void HierarchyFilterModel::onRowsAboutToBeInserted(const QModelIndex& parent, int first, int last)
{
    if (showsLevel() && designatesSourceParent(parent))
        beginInsertRows(QModelIndex(), first, last);
}

void HierarchyFilterModel::onRowsInserted(const QModelIndex& parent, int, int)
{
    if (!showsLevel() || !designatesSourceParent(parent))
        return;
    endInsertRows();
    updateHasRows();
}

void HierarchyFilterModel::onRowsAboutToBeRemoved(const QModelIndex& parent, int first, int last)
{
    for (QModelIndex walked = m_sourceParent; walked.isValid(); walked = walked.parent()) {
        if (walked.parent() == parent && walked.row() >= first && walked.row() <= last) {
            m_isOrphan = true;
            emit orphaned();
            // The level leaves the tree: the list empties (the source parent would otherwise
            // turn into the top level).
            if (showsLevel()) {
                beginResetModel();
                m_detaching = true;
            }
            return;
        }
    }
    if (showsLevel() && designatesSourceParent(parent)) {
        beginRemoveRows(QModelIndex(), first, last);
        m_removing = true;
    }
}

void HierarchyFilterModel::onRowsRemoved(const QModelIndex&, int, int)
{
    if (m_detaching) {
        m_detaching = false;
        m_detached = true;
        endResetModel();
        updateHasRows();
        return;
    }
    if (!m_removing)
        return;
    endRemoveRows();
    m_removing = false;
    updateHasRows();
}

void HierarchyFilterModel::onRowsAboutToBeMoved(const QModelIndex& from, int start, int end,
                                                const QModelIndex& to, int row)
{
    if (showsLevel() && designatesSourceParent(from) && designatesSourceParent(to))
        beginMoveRows(QModelIndex(), start, end, QModelIndex(), row);
}

void HierarchyFilterModel::onRowsMoved(const QModelIndex& from, int, int, const QModelIndex& to,
                                       int)
{
    if (showsLevel() && designatesSourceParent(from) && designatesSourceParent(to))
        endMoveRows();
}
