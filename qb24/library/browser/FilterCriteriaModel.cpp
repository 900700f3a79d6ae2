#include "library/browser/FilterCriteriaModel.h"

#include <QHash>

#include <algorithm>

FilterCriteriaModel::ValueDecorator::~ValueDecorator() = default;

const librarian::ValueVariant*
FilterCriteriaModel::ValueDecorator::entry(const std::vector<librarian::ValueVariant>& values,
                                           int n)
{
    return n >= 0 && n < int(values.size()) ? &values[std::size_t(n)] : nullptr;
}

FilterCriteriaModel::FilterCriteriaModel(librarian::ETrackColumn column,
                                         std::shared_ptr<librarian::Librarian> librarian,
                                         int allItemIndex)
    : m_librarian(std::move(librarian)), m_column(column), m_allItemIndex(allItemIndex)
{
    emit filteringCriteriaChanged(m_column);
}

FilterCriteriaModel::~FilterCriteriaModel() = default;

QString FilterCriteriaModel::headerName(int column)
{
    switch (column) {
    case librarian::TrackColumnGenre: return QStringLiteral("Genre");
    case librarian::TrackColumnAlbum: return QStringLiteral("Album");
    case librarian::TrackColumnArtist: return QStringLiteral("Artist");
    case librarian::TrackColumnBpmAnalyzed: return QStringLiteral("BPM");
    case librarian::TrackColumnKey: return QStringLiteral("Key");
    default: return QString();
    }
}

void FilterCriteriaModel::setDecorator(std::unique_ptr<ValueDecorator> decorator)
{
    m_decorator = std::move(decorator);
}

int FilterCriteriaModel::rowsFor(const std::vector<librarian::ValueVariant>& values,
                                 bool hasCollection) const
{
    return m_allItemIndex + 1 + (hasCollection ? int(values.size()) : 0);
}

void FilterCriteriaModel::setTrackCollection(
    const librarian::LibrarianTrackCollectionPointer& collection)
{
    std::vector<librarian::ValueVariant> values;
    if (collection) {
        const librarian::UniqueFilterValues all = collection->getUniqueFilterValues();
        const auto found = all.find(m_column);
        if (found != all.end())
            values = found->second;
        // The library gives the values in order; a value of several tracks may come once per
        // track: each is listed once.
        values.erase(std::unique(values.begin(), values.end()), values.end());
    }
    const int oldRows = rowCount();
    const int newRows = rowsFor(values, bool(collection));
    auto take = [&] {
        m_trackCollection = collection;
        m_values = std::move(values);
    };
    if (newRows < oldRows) {
        beginRemoveRows(QModelIndex(), newRows, oldRows - 1);
        take();
        endRemoveRows();
    } else if (newRows > oldRows) {
        beginInsertRows(QModelIndex(), oldRows, newRows - 1);
        take();
        endInsertRows();
    } else {
        take();
    }
    const int kept = std::min(oldRows, newRows);
    if (kept > 0)
        emit dataChanged(index(0, 0), index(kept - 1, 0));
}

librarian::ValueVariant FilterCriteriaModel::valueAt(int row) const
{
    if (row < 0 || row >= rowCount() || row == m_allItemIndex || !m_trackCollection)
        return librarian::NullValue();
    const int n = row - m_allItemIndex - 1;
    if (m_decorator)
        return m_decorator->value(m_values, n);
    return n < int(m_values.size()) ? m_values[std::size_t(n)] : librarian::ValueVariant();
}

QModelIndex FilterCriteriaModel::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column != 0 || row >= rowCount())
        return QModelIndex();
    return createIndex(row, column);
}

QModelIndex FilterCriteriaModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int FilterCriteriaModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : rowsFor(m_values, bool(m_trackCollection));
}

int FilterCriteriaModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 1;
}

QVariant FilterCriteriaModel::data(const QModelIndex& index, int role) const
{
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= rowCount())
        return QVariant();
    // Every role reads the value, but for the looks that views ask of item models.
    switch (role) {
    case Qt::DecorationRole:
    case Qt::SizeHintRole:
    case Qt::FontRole:
    case Qt::TextAlignmentRole:
    case Qt::BackgroundRole:
    case Qt::ForegroundRole:
    case Qt::CheckStateRole: return QVariant();
    default: break;
    }
    if (row == m_allItemIndex)
        return QStringLiteral("All");
    if (!m_trackCollection)
        return QVariant();
    const int n = row - m_allItemIndex - 1;
    if (m_decorator)
        return m_decorator->display(m_values, n);
    const auto* text =
        n < int(m_values.size()) ? std::get_if<std::string>(&m_values[std::size_t(n)]) : nullptr;
    return text ? QVariant(QString::fromStdString(*text)) : QVariant();
}

QVariant FilterCriteriaModel::headerData(int, Qt::Orientation, int) const
{
    return headerName(m_column);
}

QMap<int, QVariant> FilterCriteriaModel::itemData(const QModelIndex& index) const
{
    return {{Qt::DisplayRole, data(index, Qt::DisplayRole)}};
}

bool FilterCriteriaModel::canFetchMore(const QModelIndex&) const
{
    return false;
}

Qt::ItemFlags FilterCriteriaModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QHash<int, QByteArray> FilterCriteriaModel::roleNames() const
{
    return {{Qt::DisplayRole, "display"}};
}
