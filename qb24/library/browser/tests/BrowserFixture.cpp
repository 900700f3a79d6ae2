#include "BrowserFixture.h"

#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"

#include <QTest>
#include <QThread>

namespace browsertest {

BrowserFixture::BrowserFixture(int tracks) : library(tracks)
{
    map = zul::refptr<StateMap>(new BrellixStateMap(new BrellixTranslatorFactory));
    map->setIdleThread(QThread::currentThreadId());
    map->getProperty("/Configuration/NumberOfDecks")
        ->setState(State::makeString(QStringLiteral("2")));
    client = zul::make_ref<RefcountedStateNode>(nullptr, "Client", map.get());
    librarianNode = zul::make_ref<RefcountedStateNode>(client.get(), "Librarian", map.get());
    client->addChild(librarianNode.get());
    jobs = zul::make_ref<JobController>(nullptr);
    remakeController();
}

BrowserFixture::~BrowserFixture()
{
    (void)QTest::qWaitFor([this] { return jobs->jobCount() == 0; }, 30000);
    controller->detach();
    controller.reset();
    jobs.reset();
}

void BrowserFixture::remakeController()
{
    if (controller)
        controller->detach();
    controller.reset();
    controller = zul::make_ref<LibrarianCollectionController>(librarianNode.get(), "Collection",
                                                              map.get(), library.librarian,
                                                              zul::weakptr<JobController>(jobs));
}

CollectionJobSettings BrowserFixture::wholeDrive(const librarian::TrackOrdering& sorting) const
{
    CollectionJobSettings settings;
    settings.listType = librarian::Crate;
    settings.trackCollectionType = librarian::TrackCollection::CrateSource | 2;
    settings.databaseType = librarian::MainDatabase;
    settings.device = library.device;
    settings.sorting = sorting;
    return settings;
}

bool BrowserFixture::settled(const std::function<bool()>& more) const
{
    return QTest::qWaitFor(
        [&] {
            return controller->collectionJobBeacon().isNull() && !controller->isUpdating() &&
                   jobs->jobCount() == 0 && (!more || more());
        },
        30000);
}

} // namespace browsertest
