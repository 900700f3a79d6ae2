#include "library/browser/FilterBoxController.h"

#include "didiro/Configuration.h"
#include "librarian/Librarian.h"
#include "librarian/TrackCollectionObserverForwarder.h"
#include "library/browser/DoubleDecorator.h"
#include "library/browser/FilterCriteriaModel.h"
#include "library/browser/KeyDecorator.h"
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/StringDecorator.h"
#include "library/browser/OwnThread.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QQmlEngine>
#include <QThread>

#include <cmath>

namespace {

constexpr const char* kBpmTolerancePath = "/Client/Preferences/Profile/Application/BpmTolerance";
constexpr const char* kKeyCompatibilityPath =
    "/Client/Preferences/Profile/Application/KeyCompatibility";
constexpr const char* kKeyDisplayModePath =
    "/Client/Preferences/Profile/Application/KeyDisplayMode";
// The key compatibility preference's entry that turns compatible keys on.
constexpr int kCompatibleKeys = 1;

const std::vector<librarian::ETrackColumn>& filterColumns()
{
    static const std::vector<librarian::ETrackColumn> columns = {
        librarian::TrackColumnGenre, librarian::TrackColumnArtist, librarian::TrackColumnAlbum,
        librarian::TrackColumnBpmAnalyzed, librarian::TrackColumnKey};
    return columns;
}

std::unique_ptr<FilterCriteriaModel::ValueDecorator>
decoratorFor(librarian::ETrackColumn column, const std::shared_ptr<librarian::Librarian>& library)
{
    const QVariant label = QStringLiteral("No ") + FilterCriteriaModel::headerName(column);
    switch (column) {
    case librarian::TrackColumnBpmAnalyzed: return std::make_unique<DoubleDecorator>(label);
    case librarian::TrackColumnKey: return std::make_unique<KeyDecorator>(label, library);
    default: return std::make_unique<StringDecorator>(label);
    }
}

bool anyValue(const librarian::FilterMap& filter)
{
    for (const auto& column : filter) {
        if (!column.second.empty())
            return true;
    }
    return false;
}

} // namespace

const std::vector<int>& FilterBoxController::bpmTolerances()
{
    static const std::vector<int> tolerances = {0, 1, 2, 3, 5, 10, 15};
    return tolerances;
}

FilterBoxController::FilterBoxController(
    StateNode* parent, StateMap* map, std::shared_ptr<librarian::Librarian> librarian,
    zul::refptr<LibrarianCollectionController> collectionController)
    : StateNode(parent, "FilterBoxController", map, StateNode::AddToParent),
      m_collectionController(collectionController), m_librarian(std::move(librarian)),
      m_forwarder(librarian::TrackCollectionObserverForwarder<FilterBoxController>::create(this))
{
    qRegisterMetaType<librarian::LibrarianTrackCollectionPointer>(
        "LibrarianTrackCollectionPointer");
    std::vector<int> columns(filterColumns().begin(), filterColumns().end());
    if (m_librarian) {
        m_librarian->setFilterColumns(columns);
        // Tempo choices are whole numbers: the library compares tempi rounded to them.
        m_librarian->setBpmDecimals(0);
    }
    const int allItemIndex = map && Configuration::isPlayerOrConsole(map) ? -1 : 0;
    if (collectionController && collectionController->collectionModel()) {
        for (librarian::ETrackColumn column : filterColumns()) {
            auto* model = new FilterCriteriaModel(column, m_librarian, allItemIndex);
            model->setDecorator(decoratorFor(column, m_librarian));
            QQmlEngine::setObjectOwnership(model, QQmlEngine::CppOwnership);
            m_models.append(model);
            auto* selection = new QItemSelectionModel(model);
            connect(selection, &QItemSelectionModel::selectionChanged, this,
                    &FilterBoxController::onFilterSelectionChanged);
            connect(model, &QAbstractItemModel::modelReset, this,
                    &FilterBoxController::onFilterCriteriaModelReset);
            QQmlEngine::setObjectOwnership(selection, QQmlEngine::CppOwnership);
            m_selections.append(selection);
            m_filterValues[column];
        }
        // The collection controller asks for the filter values with each request and shows the
        // filter box every collection it displays.
        const zul::weakptr<FilterBoxController> self(this);
        collectionController->setFilterCriteriaSource([self] {
            const zul::refptr<FilterBoxController> box = self.lock();
            return box ? box->filterValues() : librarian::FilterMap();
        });
        connect(collectionController.get(),
                &LibrarianCollectionController::displayedCollectionChanged, this,
                [this](librarian::LibrarianTrackCollectionPointer collection) {
                    m_forwarder->setTrackCollection(collection);
                });
    }
    m_currentIndex = createProperty("CurrentIndex", State::createIntegerWithValue(0, 0, 0), 0);
    m_openOrCloseCurrentIndex =
        createProperty("OpenOrCloseCurrentIndex", State::makeActionTrigger("", ""), 0);
    if (map) {
        // Adding an observer reports the current value at once: no filter comes of it.
        m_ignoreSelectionChange = true;
        m_bpmTolerance = zul::refptr<Property>(map->getProperty(kBpmTolerancePath));
        m_bpmTolerance->addObserver(this);
        m_keyCompatibility = zul::refptr<Property>(map->getProperty(kKeyCompatibilityPath));
        m_keyCompatibility->addObserver(this);
        m_ignoreSelectionChange = false;
        m_keyDisplayMode = zul::refptr<Property>(map->getProperty(kKeyDisplayModePath));
        m_keyDisplayModeIndex = selectedIndexOf(m_keyDisplayMode);
        m_keyDisplayMode->addObserver(this);
    }
}

FilterBoxController::~FilterBoxController()
{
    for (const zul::refptr<Property>& property :
         {m_bpmTolerance, m_keyCompatibility, m_keyDisplayMode}) {
        if (property)
            property->removeObserver(this);
    }
    m_forwarder->detach();
    m_forwarder->setTrackCollection(nullptr);
    for (int i = 0; i < m_models.size(); ++i) {
        delete m_selections.at(i);
        delete m_models.at(i);
    }
}

FilterCriteriaModel* FilterBoxController::modelOf(int column) const
{
    for (FilterCriteriaModel* model : m_models) {
        if (model->filteringCriteria() == column)
            return model;
    }
    return nullptr;
}

int FilterBoxController::selectedIndexOf(const zul::refptr<Property>& property) const
{
    const zul::refptr<StringListTranslator> list =
        property ? property->translatorAs<StringListTranslator>() : nullptr;
    return list ? list->index() : -1;
}

void FilterBoxController::setWaiting(bool waiting)
{
    m_isWaitingForFilterResult = waiting;
    emit isWaitingForFilterResultChanged();
}

void FilterBoxController::setCurrentFilterModelIndex(int index)
{
    m_currentFilterModelIndex = index;
    emit currentFilterModelIndexChanged();
}

// ---- Choosing values ----------------------------------------------------------------------------

void FilterBoxController::onFilterSelectionChanged(const QItemSelection&, const QItemSelection&)
{
    if (m_ignoreSelectionChange)
        return;
    if (auto* selection = qobject_cast<QItemSelectionModel*>(sender()))
        applySelection(selection);
}

void FilterBoxController::addChosenValue(librarian::FilterMap& working, int column,
                                         const librarian::ValueVariant& value) const
{
    if (librarian::isNull(value)) {
        librarian::addFilterValue(working, column, value);
        return;
    }
    if (column == librarian::TrackColumnBpmAnalyzed) {
        const double* real = std::get_if<double>(&value);
        if (!real) {
            qCWarning(lcBrellixDatabase) << "Error on converting Variant to double (bpm)";
            return;
        }
        const int index = selectedIndexOf(m_bpmTolerance);
        // A tolerance preference without a valid entry widens nothing.
        const int tolerance = index >= 0 && index < int(bpmTolerances().size())
                                  ? bpmTolerances()[std::size_t(index)]
                                  : 0;
        const int rounded = int(*real + 0.5);
        for (int bpm = rounded - tolerance; bpm <= rounded + tolerance; ++bpm)
            librarian::addFilterValue(working, column, double(bpm));
        return;
    }
    librarian::addFilterValue(working, column, value);
    if (column != librarian::TrackColumnKey ||
        selectedIndexOf(m_keyCompatibility) != kCompatibleKeys)
        return;
    const int* key = std::get_if<int>(&value);
    if (!key) {
        qCWarning(lcBrellixDatabase) << "Error on converting Variant to int (key)";
        return;
    }
    if (*key < 0 || *key > 23)
        return;
    const int k = *key;
    librarian::addFilterValue(working, column, k % 2 == 0 ? k + 1 : k - 1);
    librarian::addFilterValue(working, column, (k + 22) % 24);
    librarian::addFilterValue(working, column, (k + 2) % 24);
}

void FilterBoxController::applySelection(QItemSelectionModel* selection)
{
    auto* model = qobject_cast<FilterCriteriaModel*>(selection->model());
    if (!model)
        return;
    const int column = model->filteringCriteria();
    librarian::FilterMap working = m_filterValues;
    const QModelIndexList chosen = selection->selectedIndexes();
    librarian::clearFilterColumn(working, column);
    const bool all = std::any_of(chosen.begin(), chosen.end(), [model](const QModelIndex& index) {
        return index.row() == model->allItemIndex() && index.column() == 0;
    });
    if (!all) {
        for (const QModelIndex& index : chosen)
            addChosenValue(working, column, model->valueAt(index.row()));
    }
    const int position = m_models.indexOf(model);
    for (int i = position + 1; i < m_models.size(); ++i)
        librarian::clearFilterColumn(working, m_models.at(i)->filteringCriteria());
    if (librarian::columnSettingsEqual(working, m_filterValues))
        return;
    m_filterValues = working;
    const zul::refptr<LibrarianCollectionController> collection = m_collectionController.lock();
    if (!collection)
        return;
    setWaiting(true);
    setCurrentFilterModelIndex(position);
    collection->search();
}

// ---- The narrowed collection ------------------------------------------------------------------

void FilterBoxController::onComplete(const std::shared_ptr<librarian::TrackCollection>& collection)
{
    onTrackCollectionComplete(collection);
}

void FilterBoxController::onTrackCollectionComplete(
    librarian::LibrarianTrackCollectionPointer trackCollection)
{
    if (postToOwnThread(this,
                        [this, trackCollection] { onTrackCollectionComplete(trackCollection); }))
        return;
    if (trackCollection && !trackCollection->isComplete())
        return;
    m_trackCollection = trackCollection;
    m_ignoreSelectionChange = true;
    const librarian::FilterMap built =
        trackCollection ? trackCollection->getFilter() : librarian::FilterMap();
    const int keep = anyValue(built) ? m_currentFilterModelIndex + 1 : 0;
    for (int i = std::max(0, keep); i < m_models.size(); ++i) {
        FilterCriteriaModel* model = m_models.at(i);
        model->setTrackCollection(trackCollection);
        librarian::clearFilterColumn(m_filterValues, model->filteringCriteria());
        const QModelIndex all = model->index(model->allItemIndex(), 0);
        m_selections.at(i)->select(all, QItemSelectionModel::ClearAndSelect);
        m_selections.at(i)->setCurrentIndex(all, QItemSelectionModel::Select |
                                                     QItemSelectionModel::Current);
    }
    for (int i = 0; i < keep && i < m_models.size(); ++i) {
        FilterCriteriaModel* model = m_models.at(i);
        const auto entry = built.find(model->filteringCriteria());
        if (entry == built.end())
            continue;
        if (!entry->second.empty())
            m_selections.at(i)->clearSelection();
        bool found = false;
        for (const librarian::ValueVariant& value : entry->second) {
            const auto& values = model->values();
            const auto at = std::find(values.begin(), values.end(), value);
            if (at == values.end())
                continue;
            found = true;
            m_selections.at(i)->select(
                model->index(model->allItemIndex() + int(at - values.begin()) + 1, 0),
                QItemSelectionModel::Select);
        }
        if (!found)
            m_selections.at(i)->select(model->index(model->allItemIndex(), 0),
                                       QItemSelectionModel::Select);
    }
    if (m_isWaitingForFilterResult && trackCollection && trackCollection->isComplete()) {
        if (anyValue(built)) {
            if (const zul::refptr<LibrarianCollectionController> collection =
                    m_collectionController.lock())
                collection->setCurrentIndex(0);
        }
        setWaiting(false);
    }
    m_ignoreSelectionChange = false;
}

// ---- Preferences and direct choices ----------------------------------------------------------

void FilterBoxController::stateChanged(Property* property)
{
    if (!property)
        return;
    if (QThread::currentThread() != thread()) {
        // The property and this object are held while the change waits for this object's
        // thread (never on its own thread: a first report comes during construction).
        const zul::refptr<Property> held(property);
        const zul::refptr<FilterBoxController> self(this);
        postToOwnThread(this, [self, held] { self->stateChanged(held.get()); });
        return;
    }
    if (property == m_keyDisplayMode.get()) {
        const int index = selectedIndexOf(m_keyDisplayMode);
        if (index == m_keyDisplayModeIndex)
            return;
        m_keyDisplayModeIndex = index;
        if (FilterCriteriaModel* keys = modelOf(librarian::TrackColumnKey)) {
            if (keys->rowCount() > 0)
                emit keys->dataChanged(keys->index(0, 0), keys->index(keys->rowCount() - 1, 0));
        }
        return;
    }
    int column = -1;
    if (property == m_bpmTolerance.get())
        column = librarian::TrackColumnBpmAnalyzed;
    else if (property == m_keyCompatibility.get())
        column = librarian::TrackColumnKey;
    FilterCriteriaModel* model = column < 0 ? nullptr : modelOf(column);
    if (!model)
        return;
    QItemSelectionModel* selection = m_selections.at(m_models.indexOf(model));
    emit selection->selectionChanged(selection->selection(), QItemSelection());
}

void FilterBoxController::resetFilters()
{
    setCurrentFilterModelIndex(-1);
    setWaiting(false);
    for (auto& column : m_filterValues)
        column.second.clear();
}

void FilterBoxController::selectFilter(int column, int filterIndex)
{
    FilterCriteriaModel* model = modelOf(column);
    if (!model)
        return;
    const QModelIndex index = model->index(filterIndex, 0);
    if (filterIndex < 0 || !index.isValid()) {
        qCWarning(lcBrellixDatabase)
            << "void FilterBoxController::selectFilter(librarian::ETrackColumn, int)"
            << "Invalid indexToSelect!";
        return;
    }
    m_selections.at(m_models.indexOf(model))->select(index, QItemSelectionModel::ClearAndSelect);
}

void FilterBoxController::onFilterCriteriaModelReset()
{
    const int position = m_models.indexOf(static_cast<FilterCriteriaModel*>(sender()));
    if (position < 0)
        return;
    emit m_selections.at(position)->modelChanged(m_models.at(position));
}
