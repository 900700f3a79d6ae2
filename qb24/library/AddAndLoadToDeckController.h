// AddAndLoadToDeckController: the reaction to "/Client/Librarian/AddToDatabaseAndLoadToDeck%1".
// A file URL written there is checked (a local file URL, an existing regular file of a supported
// type on a drive registered with the library; anything else is refused and reported), then
// imported into its drive's library by an AddTracksJob ("Import tracks"); when the job has
// succeeded, the file is loaded onto deck n by writing its path to "/Didiro/Deck%1/LoadToDeck"
// when the deck has that property, else to "/Didiro/Deck%1/Track/TrackName". The property is
// set back to an empty URL right after each change. The universal ids of the tracks an import
// brought in go to the imported-tracks handler (the client queues them for analysis when
// automatic analysis is on). Lives on the idle thread; changes made on another thread are
// handled there through a queued call. Held by the librarian controller.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/Property.h"

#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QUrl>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class AddTracksJob;

namespace ThreadWeaver {
class ResourceRestrictionPolicy;
}
class JobController;
class StateMap;

namespace librarian {
class Librarian;
}

class AddAndLoadToDeckController : public QObject, public Property::Observer, public zul::refcounted
{
    Q_OBJECT

public:
    AddAndLoadToDeckController(StateMap* stateMap, std::shared_ptr<librarian::Librarian> librarian,
                               zul::weakptr<JobController> jobController, int numberOfDecks);
    ~AddAndLoadToDeckController() override;

    // The types that may be imported: the entries of "/Client/SupportedFileTypes", or the
    // decoders' types while that list is empty.
    QStringList supportedFileTypes() const;
    // Imports run one at a time, so that two of them never add the same file twice: every
    // import job of the library's facade gets this policy.
    static ThreadWeaver::ResourceRestrictionPolicy& addTracksPolicy();
    // The absolute path of the location "/Client/Locations/<name>"; empty without one.
    QString locationPath(const char* name) const;

    // Called on the idle thread with the universal ids of the tracks of every successful
    // import (known and new ones), before the file is loaded; none by default.
    using ImportedTracksHandler = std::function<void(const QVector<int64_t>& universalIds)>;
    void setImportedTracksHandler(ImportedTracksHandler handler)
    {
        m_importedTracksHandler = std::move(handler);
    }

    // Writes the path to deck deckNumber's "LoadToDeck" (or, without one, its track name).
    void loadTrackToDeck(const QString& pathToNewFile, int deckNumber);

    // Property::Observer: one of the "AddToDatabaseAndLoadToDeck%1" properties changed.
    void stateChanged(Property* property) override;

signals:
    // A URL was refused before anything was imported or loaded (reason: a short text).
    void importRefused(int deckNumber, QUrl url, QString reason);
    // The import ended; with success the file was handed to the deck.
    void importFinished(int deckNumber, QString path, bool loaded);

private:
    void handleChange(int deckIndex, const zul::refptr<Property>& property);
    void onImportDone(int deckNumber, const QSharedPointer<AddTracksJob>& job);

    zul::refptr<StateMap> m_stateMap;
    std::shared_ptr<librarian::Librarian> m_librarian;
    zul::weakptr<JobController> m_jobController;
    std::vector<zul::refptr<Property>> m_addToDatabaseAndLoadToDeck;
    ImportedTracksHandler m_importedTracksHandler;
};
