// FilterCriteriaModel: one list of the filter box - the distinct values one track column takes in
// a complete track collection, optionally after an "All" row. A value decorator per column
// decides how a value reads and which filter value a row stands for. The values are taken from the
// collection once, when it is handed over (a complete collection's values do not change). Idle
// thread only.
#pragma once

#include "librarian/TrackCollection.h"
#include "librarian/TrackOrder.h"
#include "librarian/ValueVariant.h"

#include <QAbstractItemModel>
#include <QVariant>

#include <memory>
#include <vector>

namespace librarian {
class Librarian;
}

class FilterCriteriaModel : public QAbstractItemModel
{
    Q_OBJECT
    Q_PROPERTY(int allItemIndex READ allItemIndex NOTIFY allItemIndexChanged)
    Q_PROPERTY(int filteringCriteria READ filteringCriteria NOTIFY filteringCriteriaChanged)

public:
    // How the values of a column read, and the filter value a row stands for. An entry index
    // outside the values, or negative, is a missing entry.
    class ValueDecorator
    {
    public:
        explicit ValueDecorator(QVariant noValueLabel) : noValueLabel(std::move(noValueLabel)) {}
        virtual ~ValueDecorator();
        virtual QVariant display(const std::vector<librarian::ValueVariant>& values,
                                 int n) const = 0;
        virtual librarian::ValueVariant value(const std::vector<librarian::ValueVariant>& values,
                                              int n) const = 0;

        // What a missing value reads ("No " and the column's header name).
        QVariant noValueLabel;

    protected:
        static const librarian::ValueVariant*
        entry(const std::vector<librarian::ValueVariant>& values, int n);
    };

    // allItemIndex: 0 for an "All" row first, -1 for none.
    FilterCriteriaModel(librarian::ETrackColumn column,
                        std::shared_ptr<librarian::Librarian> librarian, int allItemIndex);
    ~FilterCriteriaModel() override;

    // The header name of a filter column ("Genre", "Artist", "Album", "BPM", "Key"); empty for
    // other columns.
    static QString headerName(int column);

    void setDecorator(std::unique_ptr<ValueDecorator> decorator);
    const ValueDecorator* decorator() const { return m_decorator.get(); }
    // Shows the collection's values of the column: rows go or come at the end, the rows present
    // before and after are reported changed.
    void setTrackCollection(const librarian::LibrarianTrackCollectionPointer& collection);
    librarian::LibrarianTrackCollectionPointer trackCollection() const { return m_trackCollection; }
    const std::vector<librarian::ValueVariant>& values() const { return m_values; }

    int allItemIndex() const { return m_allItemIndex; }
    int filteringCriteria() const { return m_column; }
    // The filter value of a row; blank for the "All" row, rows outside, or no collection.
    librarian::ValueVariant valueAt(int row) const;

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    QMap<int, QVariant> itemData(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void allItemIndexChanged();
    void filteringCriteriaChanged(int column);

private:
    int rowsFor(const std::vector<librarian::ValueVariant>& values, bool hasCollection) const;

    librarian::LibrarianTrackCollectionPointer m_trackCollection;
    std::shared_ptr<librarian::Librarian> m_librarian;
    int m_column;
    const int m_allItemIndex;
    std::unique_ptr<ValueDecorator> m_decorator;
    std::vector<librarian::ValueVariant> m_values;
};
