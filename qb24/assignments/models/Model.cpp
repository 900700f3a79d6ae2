#include "assignments/models/Model.h"

#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <QThread>

namespace zulAssignments {

namespace {
bool sortsBefore(const ModelEntry& a, const ModelEntry& b)
{
    if (a.sortIndex != b.sortIndex)
        return a.sortIndex < b.sortIndex;
    return a.sortIndex < 0 && a.name < b.name;
}
} // namespace

Model::Model(zul::refptr<StateMap> stateMap, const QString& basePath, const QString& watchedPath,
             QList<ModelRole> roles, QObject* parent)
    : QAbstractItemModel(parent), QPropertyObserver(false), m_basePath(basePath),
      m_watchedPath(watchedPath), m_root(new ModelEntry), m_stateMap(std::move(stateMap)),
      m_roles(std::move(roles))
{
    m_root->name = QStringLiteral("Root");
    m_buildTimer.setSingleShot(true);
    m_buildTimer.setInterval(100);
    connect(&m_buildTimer, &QTimer::timeout, this, &Model::_buildEntries);
    if (m_stateMap) {
        m_watchedProperty = zul::refptr<Property>(m_stateMap->getProperty(m_watchedPath.toStdString()));
        m_watchedProperty->addObserver(propertyObserver());
        m_buildTimer.start();
    }
}

Model::~Model()
{
    if (m_watchedProperty)
        m_watchedProperty->removeObserver(propertyObserver());
}

void Model::stateChanged(Property* property)
{
    if (property != m_watchedProperty.get())
        return;
    if (QThread::currentThread() == thread())
        m_buildTimer.start();
    else
        QMetaObject::invokeMethod(&m_buildTimer, "start", Qt::QueuedConnection);
}

ModelEntry* Model::entryOf(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<ModelEntry*>(index.internalPointer()) : m_root.get();
}

QModelIndex Model::indexForEntry(const ModelEntry* entry) const
{
    // Entries of the root's own level are addressed through the invalid index, as Qt's views
    // expect.
    if (!entry || !entry->parent)
        return QModelIndex();
    const auto& siblings = entry->parent->children;
    for (std::size_t row = 0; row < siblings.size(); ++row) {
        if (siblings[row].get() == entry)
            return createIndex(static_cast<int>(row), 0, const_cast<ModelEntry*>(entry));
    }
    return QModelIndex();
}

QModelIndex Model::index(int row, int column, const QModelIndex& parent) const
{
    const ModelEntry* entry = entryOf(parent);
    if (!entry || row < 0 || column != 0 || row >= static_cast<int>(entry->children.size()))
        return QModelIndex();
    return createIndex(row, column, entry->children[static_cast<std::size_t>(row)].get());
}

QModelIndex Model::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return QModelIndex();
    const ModelEntry* entry = entryOf(index);
    return entry->parent ? indexForEntry(entry->parent) : QModelIndex();
}

int Model::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    const ModelEntry* entry = entryOf(parent);
    return entry ? static_cast<int>(entry->children.size()) : 0;
}

int Model::columnCount(const QModelIndex&) const
{
    return 1;
}

QString Model::stringAt(const QString& path, bool* exists) const
{
    *exists = false;
    if (!m_stateMap)
        return QString();
    const zul::refptr<Property> property = m_stateMap->findProperty(path.toStdString());
    const auto text = property ? property->translatorAs<StringTranslator>()
                               : zul::refptr<StringTranslator>();
    if (!text)
        return QString();
    *exists = true;
    return text->string();
}

QVariant Model::data(const QModelIndex& index, int role) const
{
    const ModelEntry* entry = index.isValid() ? entryOf(index) : nullptr;
    if (!entry)
        return QVariant();
    if (role == Qt::DisplayRole)
        return entry->name;
    if (entry->value.isEmpty())
        return QVariant();
    if (role == kChildPathRole) {
        if (entry->value.startsWith(QLatin1Char('/')))
            return entry->value;
        return QStringLiteral("%1/%2").arg(m_watchedPath.left(m_watchedPath.lastIndexOf(QLatin1Char('/'))),
                                           entry->value);
    }
    const int i = role - kFirstExtraRole;
    if (i < 0 || i >= m_roles.size())
        return QVariant();
    bool exists = false;
    const QString text = stringAt(m_basePath + m_roles[i].pathTemplate.arg(entry->value), &exists);
    return exists ? QVariant(text) : QVariant();
}

bool Model::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const ModelEntry* entry = index.isValid() ? entryOf(index) : nullptr;
    const int i = role - kFirstExtraRole;
    if (!entry || entry->value.isEmpty() || i < 0 || i >= m_roles.size() || !m_stateMap)
        return false;
    const zul::refptr<Property> property = m_stateMap->findProperty(
        (m_basePath + m_roles[i].pathTemplate.arg(entry->value)).toStdString());
    const auto text = property ? property->translatorAs<StringTranslator>()
                               : zul::refptr<StringTranslator>();
    // Nothing to write to is a failure, not a silent success.
    if (!text)
        return false;
    text->setString(value.toString());
    emit dataChanged(index, index, {});
    return true;
}

QHash<int, QByteArray> Model::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractItemModel::roleNames();
    for (int i = 0; i < m_roles.size(); ++i)
        names.insert(kFirstExtraRole + i, m_roles[i].roleName.toUtf8());
    names.insert(kChildPathRole, "childPath");
    return names;
}

QModelIndex Model::lastAddedIndex() const
{
    return m_lastAdded ? indexForEntry(m_lastAdded) : QModelIndex();
}

void Model::_buildEntries()
{
    m_lastAdded = nullptr;
    buildEntries();
    if (m_lastAdded)
        emit lastAddedIndexChanged();
}

ModelEntry* Model::insertChild(ModelEntry* parent, std::unique_ptr<ModelEntry> entry)
{
    auto& children = parent->children;
    std::size_t row = 0;
    while (row < children.size() && !sortsBefore(*entry, *children[row]))
        ++row;
    entry->parent = parent;
    beginInsertRows(indexForEntry(parent), static_cast<int>(row), static_cast<int>(row));
    ModelEntry* raw = entry.get();
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(row), std::move(entry));
    endInsertRows();
    m_lastAdded = raw;
    return raw;
}

ModelEntry* Model::findOrCreateChild(ModelEntry* parent, const QString& name, const QString& value,
                                     int sortIndex)
{
    for (const auto& child : parent->children) {
        if (child->name == name) {
            child->generation = m_generation;
            if (child->value != value) {
                child->value = value;
                const QModelIndex index = indexForEntry(child.get());
                emit dataChanged(index, index);
            }
            return child.get();
        }
    }
    std::unique_ptr<ModelEntry> entry(new ModelEntry);
    entry->name = name;
    entry->value = value;
    entry->sortIndex = sortIndex;
    entry->generation = m_generation;
    return insertChild(parent, std::move(entry));
}

ModelEntry* Model::addOrUpdateEntry(ModelEntry* parent, const QString& name, const QString& value,
                                    int sortIndex)
{
    if (sortIndex < 0)
        return findOrCreateChild(parent, name, value, sortIndex);
    for (const auto& child : parent->children) {
        if (child->sortIndex == sortIndex) {
            child->generation = m_generation;
            if (child->name != name || child->value != value) {
                child->name = name;
                child->value = value;
                const QModelIndex index = indexForEntry(child.get());
                emit dataChanged(index, index);
            }
            return child.get();
        }
    }
    std::unique_ptr<ModelEntry> entry(new ModelEntry);
    entry->name = name;
    entry->value = value;
    entry->sortIndex = sortIndex;
    entry->generation = m_generation;
    return insertChild(parent, std::move(entry));
}

void Model::clearLastAddedWithin(const ModelEntry* entry)
{
    for (const ModelEntry* e = m_lastAdded; e; e = e->parent) {
        if (e == entry) {
            m_lastAdded = nullptr;
            return;
        }
    }
}

void Model::removeStaleEntries(ModelEntry* entry)
{
    auto& children = entry->children;
    for (std::size_t row = 0; row < children.size();) {
        ModelEntry* child = children[row].get();
        removeStaleEntries(child);
        if (child->generation < m_generation) {
            beginRemoveRows(indexForEntry(entry), static_cast<int>(row), static_cast<int>(row));
            clearLastAddedWithin(child);
            children.erase(children.begin() + static_cast<std::ptrdiff_t>(row));
            endRemoveRows();
        } else {
            ++row;
        }
    }
}

void Model::resetEntries()
{
    m_root.reset(new ModelEntry);
    m_root->name = QStringLiteral("Root");
    m_lastAdded = nullptr;
}

} // namespace zulAssignments
