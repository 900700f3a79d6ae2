// CountObserver: the number of rows under one parent of an item model, as a property QML can bind
// to; it follows the model's inserted and removed rows under that parent and its resets. Lives on
// the model's thread (the idle thread).
#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QPersistentModelIndex>

class CountObserver : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    // parentIndex: the invalid index for the top-level rows.
    CountObserver(QAbstractItemModel* model, const QModelIndex& parentIndex = QModelIndex());

    int count() const { return m_count; }

public slots:
    void updateCount();
    void onRowsInserted(const QModelIndex& parent, int first, int last);
    void onRowsRemoved(const QModelIndex& parent, int first, int last);
    void onModelReset();

signals:
    void countChanged(int count);

private:
    QAbstractItemModel* m_model;
    // Persistent: the parent keeps its place while rows above it come and go.
    QPersistentModelIndex m_parentIndex;
    int m_count = 0;
};
