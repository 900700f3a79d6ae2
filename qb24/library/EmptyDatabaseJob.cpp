#include "library/EmptyDatabaseJob.h"

#include "librarian/Database.h"
#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "library/LibrarianController.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/StateMap.h"

#include <set>
#include <vector>

EmptyDatabaseJob::EmptyDatabaseJob(zul::refptr<LibrarianController> controller,
                                   QString accountLabel)
    : m_controller(std::move(controller)), m_accountLabel(std::move(accountLabel))
{}

EmptyDatabaseJob::~EmptyDatabaseJob() = default;

void EmptyDatabaseJob::runJob(ThreadWeaver::JobPointer self, ThreadWeaver::Thread*)
{
    reportProgress(self, 0.0f);
    setStatus(empty() ? Status_Success : Status_Failed);
    reportProgress(self, 1.0f);
}

bool EmptyDatabaseJob::empty()
{
    if (m_databaseKind != kStreamingDatabase || !m_controller)
        return false;
    const std::shared_ptr<librarian::Librarian> librarian = m_controller->librarian();
    const std::shared_ptr<librarian::Database> streaming =
        librarian ? librarian->getSingleDatabase(kStreamingDatabase) : nullptr;
    if (!streaming)
        return false;
    const std::string account = m_accountLabel.toStdString();
    auto ofAccount = [&account](const librarian::Track& track) {
        return track.furtherText17.getValue() == account;
    };

    const std::shared_ptr<librarian::TrackCollection> tracks = streaming->getAllTracks();
    // The account's tracks on the decks stay.
    std::set<std::string> onDecks;
    if (const zul::refptr<StateMap> map = m_controller->stateMap()) {
        for (int deck = 1; deck <= m_controller->numberOfDecks(); ++deck) {
            const zul::refptr<Property> name(map->getProperty(
                QStringLiteral("/Didiro/Deck%1/Track/TrackName").arg(deck).toStdString()));
            const zul::refptr<StringTranslator> text =
                name ? name->translatorAs<StringTranslator>() : nullptr;
            if (!text)
                continue;
            const auto track = librarian->getStreamingTrackByPath(text->string().toStdString());
            if (track && ofAccount(*track))
                onDecks.insert(track->path.getValue());
        }
    }

    std::vector<long long> removals;
    std::vector<std::shared_ptr<librarian::Track>> targets;
    for (unsigned i = 0; tracks && i < tracks->size(); ++i) {
        const std::shared_ptr<librarian::Track> track = tracks->getTrackAt(i);
        if (!track || !ofAccount(*track) || onDecks.count(track->path.getValue()))
            continue;
        removals.push_back(track->getUniversalId());
        if (track->isExternalTrack.getValue()) {
            if (auto target = track->getExternalTrack(*librarian))
                targets.push_back(std::move(target));
        }
    }
    if (!removals.empty())
        streaming->removeTracks(removals);
    for (const auto& target : targets) {
        if (const auto database = target->getDatabase())
            database->removeTracks({target->getUniversalId()});
    }
    return true;
}
