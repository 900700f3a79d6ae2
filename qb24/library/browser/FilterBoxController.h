// FilterBoxController: the filter box of the library browser - five lists side by side (genre,
// artist, album, tempo, key) of the values their column takes in the shown collection. Values
// chosen in a list narrow the collection (the collection controller puts the filter values into
// every request it starts); once the narrowed collection is complete the lists to the right of
// the one used are refilled from it, the others keep their rows and selection. Tempo choices
// widen by the tolerance preference, key choices by the compatible keys when the preference asks
// for it. The state node "FilterBoxController". Lives on the idle thread; the shown collection's
// completion may be reported from a library worker and is queued here.
#pragma once

#include "librarian/LibrarianOperations.h"
#include "librarian/TrackCollection.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/StateNode.h"

#include <QItemSelection>
#include <QItemSelectionModel>
#include <QList>
#include <QObject>

#include <memory>

class FilterCriteriaModel;
class LibrarianCollectionController;
class Property;
class StateMap;

namespace librarian {
class Librarian;
template <class Receiver>
class TrackCollectionObserverForwarder;
} // namespace librarian

class FilterBoxController : public QObject, public StateNode
{
    Q_OBJECT
    Q_PROPERTY(bool ignoreSelectionChange READ ignoreSelectionChange WRITE setIgnoreSelectionChange
                   NOTIFY ignoreSelectionChangeChanged)
    Q_PROPERTY(int currentFilterModelIndex READ currentFilterModelIndex NOTIFY
                   currentFilterModelIndexChanged)
    Q_PROPERTY(bool isWaitingForFilterResult READ isWaitingForFilterResult NOTIFY
                   isWaitingForFilterResultChanged)

public:
    // The tempo tolerance (BPM) per index of the tolerance preference.
    static const std::vector<int>& bpmTolerances();

    // Hangs under parent as "FilterBoxController"; the collection controller gets the filter
    // values from it and shows it every new collection.
    FilterBoxController(StateNode* parent, StateMap* map,
                        std::shared_ptr<librarian::Librarian> librarian,
                        zul::refptr<LibrarianCollectionController> collectionController);
    ~FilterBoxController() override;

    // The five lists and their selections, in column order.
    const QList<FilterCriteriaModel*>& filterBoxModels() const { return m_models; }
    const QList<QItemSelectionModel*>& filterBoxSelectionModels() const { return m_selections; }
    FilterCriteriaModel* modelOf(int column) const;
    // The chosen values per column (every filter column present; empty: not filtered).
    const librarian::FilterMap& filterValues() const { return m_filterValues; }

    bool ignoreSelectionChange() const { return m_ignoreSelectionChange; }
    void setIgnoreSelectionChange(bool ignore) { m_ignoreSelectionChange = ignore; }
    int currentFilterModelIndex() const { return m_currentFilterModelIndex; }
    bool isWaitingForFilterResult() const { return m_isWaitingForFilterResult; }

    // Forgets every chosen value (the lists and their selections stay as they are).
    Q_INVOKABLE void resetFilters();
    // The shown collection is complete (any thread): the lists follow it.
    Q_INVOKABLE void
    onTrackCollectionComplete(librarian::LibrarianTrackCollectionPointer trackCollection);
    // Selects the row of the column's list alone (and filters by it).
    Q_INVOKABLE void selectFilter(int column, int filterIndex);

    // The forwarder's reports.
    void onTracksInserted(const std::shared_ptr<librarian::TrackCollection>&, unsigned, unsigned) {}
    void onChanged(const std::shared_ptr<librarian::TrackCollection>&) {}
    void onComplete(const std::shared_ptr<librarian::TrackCollection>& collection);

    // Property::Observer: the tolerance, key compatibility and key display preferences.
    void stateChanged(Property* property) override;

public slots:
    void onFilterSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    void onFilterCriteriaModelReset();

signals:
    void modelChanged();
    void filterBoxModelsChanged();
    void filterBoxSelectionModelsChanged();
    void ignoreSelectionChangeChanged();
    void currentFilterModelIndexChanged();
    void isWaitingForFilterResultChanged();

private:
    // Turns the selection of one list into filter values and, when they changed, a new request.
    void applySelection(QItemSelectionModel* selection);
    // Adds a chosen value with the widening its column asks for.
    void addChosenValue(librarian::FilterMap& working, int column,
                        const librarian::ValueVariant& value) const;
    int selectedIndexOf(const zul::refptr<Property>& property) const;
    void setWaiting(bool waiting);
    void setCurrentFilterModelIndex(int index);

    zul::weakptr<LibrarianCollectionController> m_collectionController;
    std::shared_ptr<librarian::Librarian> m_librarian;
    librarian::LibrarianTrackCollectionPointer m_trackCollection;
    QList<FilterCriteriaModel*> m_models;
    QList<QItemSelectionModel*> m_selections;
    librarian::FilterMap m_filterValues;
    zul::refptr<Property> m_bpmTolerance;
    zul::refptr<Property> m_keyCompatibility;
    zul::refptr<Property> m_currentIndex;
    zul::refptr<Property> m_openOrCloseCurrentIndex;
    zul::refptr<Property> m_keyDisplayMode;
    int m_keyDisplayModeIndex = -1;
    bool m_ignoreSelectionChange = false;
    int m_currentFilterModelIndex = -1;
    bool m_isWaitingForFilterResult = false;
    std::shared_ptr<librarian::TrackCollectionObserverForwarder<FilterBoxController>> m_forwarder;
};
