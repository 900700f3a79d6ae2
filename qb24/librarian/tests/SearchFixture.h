// Helpers of the search and collection tests: a librarian with drive folders below a temporary
// mount root whose "Korvel Library" databases the library code creates with the real schema, a
// small seeder that builds tracks with chosen values and puts them in through the library's own
// insert, and shortcuts to run the track query and read a collection's titles.
#pragma once

#include "LibraryFixture.h"

#include "librarian/Database.h"
#include "librarian/Librarian.h"
#include "librarian/List.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackOrder.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace searchtest {

// The values of one seeded track; unset optionals stay NULL.
struct TrackSpec
{
    std::string title{};
    std::string artist{};
    std::string album{};
    std::string genre{};
    std::string filename{};
    std::optional<int> bpm{};
    std::optional<double> bpmAnalyzed{};
    std::optional<int> year{};
    int length = 200;
    int key = -1;
    long long fileBytes = 1000;
    std::optional<long long> dateAdded{};
    bool external = false;
};

// Observer that records what a collection tells.
class RecordingObserver : public librarian::TrackCollectionChangeObserverInterface
{
public:
    struct Insert
    {
        unsigned index;
        unsigned count;
    };
    void onTracksInserted(const std::shared_ptr<librarian::TrackCollection>&, unsigned index,
                          unsigned count) override;
    void onChanged(const std::shared_ptr<librarian::TrackCollection>&) override;
    void onComplete(const std::shared_ptr<librarian::TrackCollection>&) override;

    std::vector<Insert> inserts() const;
    int changed() const;
    int completed() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Insert> m_inserts;
    int m_changed = 0;
    int m_completed = 0;
};

class SearchFixture
{
public:
    SearchFixture();

    librarian::Librarian& librarian() { return *fixture.librarian; }
    std::shared_ptr<librarian::Librarian> librarianPointer() { return fixture.librarian; }
    std::string drive(const std::string& name) const;
    // The main database of the drive ("Korvel Library" created by the library code).
    std::shared_ptr<librarian::Database> mainDatabase(const std::string& driveName);

    static std::shared_ptr<librarian::Track> makeTrack(const TrackSpec& spec);
    // Inserts the tracks with the library's insert in one transaction; false on a failure.
    bool insert(const std::shared_ptr<librarian::Database>& database,
                const std::vector<std::shared_ptr<librarian::Track>>& tracks);
    std::vector<std::shared_ptr<librarian::Track>>
    insertSpecs(const std::shared_ptr<librarian::Database>& database,
                const std::vector<TrackSpec>& specs);

    // A playlist (or another list type) with the tracks as its entries, in order.
    std::shared_ptr<librarian::List>
    makeList(const std::shared_ptr<librarian::Database>& database, int listType,
             const std::string& title,
             const std::vector<std::shared_ptr<librarian::Track>>& tracks);

    // A new collection (main-database tracks) for the results.
    std::shared_ptr<librarian::TrackCollection> collection(int sourceFlags = 1);
    // The track query over every attached main database, with an unrestricted empty base.
    int search(const std::vector<std::string>& words, const librarian::TrackOrdering& sorting,
               const std::shared_ptr<librarian::TrackCollection>& result,
               const std::vector<librarian::ValueBase*>& excluded = {});
    // The titles of the collection's tracks, in its order.
    std::vector<std::string> titles(const librarian::TrackCollection& collection);

    // "ok" when the sqlite3 shell finds the database's meta-data file sound.
    static QString integrity(const std::shared_ptr<librarian::Database>& database);

    libtest::LibraryFixture fixture;
};

} // namespace searchtest
