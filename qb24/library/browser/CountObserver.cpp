#include "library/browser/CountObserver.h"

CountObserver::CountObserver(QAbstractItemModel* model, const QModelIndex& parentIndex)
    : m_model(model), m_parentIndex(parentIndex)
{
    updateCount();
    if (!m_model)
        return;
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &CountObserver::onRowsInserted);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &CountObserver::onRowsRemoved);
    connect(m_model, &QAbstractItemModel::modelReset, this, &CountObserver::onModelReset);
}

void CountObserver::updateCount()
{
    const int rows = m_model ? m_model->rowCount(m_parentIndex) : 0;
    if (rows == m_count)
        return;
    m_count = rows;
    emit countChanged(m_count);
}

void CountObserver::onRowsInserted(const QModelIndex& parent, int, int)
{
    if (parent == m_parentIndex)
        updateCount();
}

void CountObserver::onRowsRemoved(const QModelIndex& parent, int, int)
{
    if (parent == m_parentIndex)
        updateCount();
}

void CountObserver::onModelReset()
{
    updateCount();
}
