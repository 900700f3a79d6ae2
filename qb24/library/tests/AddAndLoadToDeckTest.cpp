// "/Client/Librarian/AddToDatabaseAndLoadToDeck%1" on a real property tree: a demo track's file
// URL is imported into its drive's library and its path handed to the deck (its "LoadToDeck"
// when it has one, else its track name); every URL that is not an existing file of a supported
// type on a registered drive is refused before anything is imported or loaded.
#include "DriveLibraryFixture.h"

#include "librarian/Librarian.h"
#include "librarian/Track.h"
#include "library/AddAndLoadToDeckController.h"
#include "library/jobs/JobController.h"
#include "library/LibrarianController.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/UrlTranslator.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

using librarytest::DriveLibraryFixture;

namespace {

class AddAndLoadToDeckTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(f.makeDemoDrive("DEMO"));
        f.start();
        ASSERT_TRUE(f.waitForRegistered({f.drive("DEMO")}));
        // The decks' track names as the track deck controls publish them.
        for (int deck = 1; deck <= 2; ++deck)
            f.map->getProperty(trackNamePath(deck))->setState(State::makeString(QString()));
    }

    static std::string trackNamePath(int deck)
    {
        return "/Didiro/Deck" + std::to_string(deck) + "/Track/TrackName";
    }
    QString text(const std::string& path) const
    {
        zul::refptr<Property> property = f.map->findProperty(path);
        zul::refptr<StringTranslator> translator =
            property ? property->translatorAs<StringTranslator>() : nullptr;
        return translator ? translator->string() : QString();
    }
    QUrl url(int deck) const
    {
        zul::refptr<Property> property = f.map->findProperty(
            "/Client/Librarian/AddToDatabaseAndLoadToDeck" + std::to_string(deck));
        zul::refptr<UrlTranslator> translator =
            property ? property->translatorAs<UrlTranslator>() : nullptr;
        return translator ? translator->url() : QUrl(QStringLiteral("missing:"));
    }
    void setUrl(int deck, const QUrl& value)
    {
        f.map->getProperty("/Client/Librarian/AddToDatabaseAndLoadToDeck" + std::to_string(deck))
            ->setState(State::makeUrl(value));
    }
    // Sets the URL and waits until its import has ended.
    bool addAndLoad(int deck, const QString& path)
    {
        QSignalSpy finished(f.controller->addAndLoadToDeckController(),
                            &AddAndLoadToDeckController::importFinished);
        setUrl(deck, QUrl::fromLocalFile(path));
        return finished.wait(60000) && finished.at(0).at(2).toBool();
    }

    DriveLibraryFixture f;
};

} // namespace

TEST_F(AddAndLoadToDeckTest, FileIsImportedAndLoadedOntoTheDeck)
{
    // The handler hears the imported track before it is loaded.
    std::vector<QVector<int64_t>> handed;
    f.controller->addAndLoadToDeckController()->setImportedTracksHandler(
        [&handed](const QVector<int64_t>& ids) { handed.push_back(ids); });
    const QString file = f.demoTrack("DEMO", "Demo Pulse 128.mp3");
    ASSERT_TRUE(addAndLoad(1, file));
    EXPECT_EQ(text(trackNamePath(1)), file);
    EXPECT_EQ(text(trackNamePath(2)), QString());
    EXPECT_TRUE(url(1).isEmpty());
    const auto track = f.librarian->getTrackByPath(file.toStdString());
    ASSERT_TRUE(track);
    EXPECT_EQ(track->title.getValue(), "Demo Pulse 128");
    EXPECT_EQ(track->bpm.getValue(), 128);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0], QVector<int64_t>{int64_t(track->getUniversalId())});

    // The same file again, onto deck 2: loaded, not added twice.
    ASSERT_TRUE(addAndLoad(2, file));
    EXPECT_EQ(text(trackNamePath(2)), file);
    EXPECT_EQ(DriveLibraryFixture::shell(f.metaDataFile("DEMO"), "SELECT COUNT(*) FROM Track;"),
              "1");
}

TEST_F(AddAndLoadToDeckTest, DeckWithALoadPropertyIsLoadedThroughIt)
{
    f.map->getProperty("/Didiro/Deck2/LoadToDeck")->setState(State::makeString(QString()));
    const QString file = f.demoTrack("DEMO", "Demo Tone 124.flac");
    ASSERT_TRUE(addAndLoad(2, file));
    EXPECT_EQ(text("/Didiro/Deck2/LoadToDeck"), file);
    EXPECT_EQ(text(trackNamePath(2)), QString());
}

TEST_F(AddAndLoadToDeckTest, BadUrlsAreRefusedBeforeAnythingIsImportedOrLoaded)
{
    ASSERT_TRUE(f.root.writeFile("media/DEMO/notes.txt", "not audio"));
    ASSERT_TRUE(f.root.writeFile("media/DEMO/Demo/fake.MP3x", "not audio"));
    QDir().mkpath(f.drive("DEMO") + "/Folder.mp3");
    ASSERT_TRUE(
        QFile::copy(f.demoTrack("DEMO", "Demo Pulse 128.mp3"), f.root.filePath("outside.mp3")));
    // A link on the drive that leads out of it.
    ASSERT_TRUE(QFile::link(f.root.filePath("outside.mp3"), f.drive("DEMO") + "/link.mp3"));
    f.makeDrive("wm55-internal");
    ASSERT_TRUE(QFile::copy(f.demoTrack("DEMO", "Demo Pulse 128.mp3"),
                            f.drive("wm55-internal") + "/internal.mp3"));

    struct Case
    {
        QUrl url;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {QUrl("https://example.invalid/Demo/Demo%20Pulse%20128.mp3"), "not a local file URL"},
        {QUrl("file://otherhost" + f.demoTrack("DEMO", "Demo Pulse 128.mp3")),
         "not a local file URL"},
        {QUrl("net://unit/DEMO/Demo/Demo%20Pulse%20128.mp3"), "not a local file URL"},
        {QUrl::fromLocalFile(f.drive("DEMO") + "/Demo/missing.mp3"), "no such file"},
        {QUrl::fromLocalFile("Demo/Demo Pulse 128.mp3"), "no such file"},
        {QUrl::fromLocalFile(f.drive("DEMO") + "/notes.txt"), "not a supported file type"},
        {QUrl::fromLocalFile(f.drive("DEMO") + "/Demo/fake.MP3x"), "not a supported file type"},
        {QUrl::fromLocalFile(f.drive("DEMO") + "/Folder.mp3"), "not a regular file"},
        {QUrl::fromLocalFile(f.root.filePath("outside.mp3")),
         "not on a drive registered with the library"},
        {QUrl::fromLocalFile(f.drive("DEMO") + "/link.mp3"),
         "not on a drive registered with the library"},
        {QUrl::fromLocalFile(f.drive("wm55-internal") + "/internal.mp3"),
         "not on a drive registered with the library"},
    };
    QSignalSpy refused(f.controller->addAndLoadToDeckController(),
                       &AddAndLoadToDeckController::importRefused);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        refused.clear();
        setUrl(1, c.url);
        ASSERT_EQ(refused.size(), 1);
        EXPECT_EQ(refused.at(0).at(0).toInt(), 1);
        EXPECT_EQ(refused.at(0).at(2).toString(), c.reason);
        EXPECT_TRUE(url(1).isEmpty());
        EXPECT_EQ(f.jobs->jobCount(), 0);
    }
    EXPECT_EQ(text(trackNamePath(1)), QString());
    EXPECT_EQ(DriveLibraryFixture::shell(f.metaDataFile("DEMO"), "SELECT COUNT(*) FROM Track;"),
              "0");

    // Supported types compare without regard to letter case.
    const QString upper = f.drive("DEMO") + "/Demo/LOUD.MP3";
    ASSERT_TRUE(QFile::copy(f.demoTrack("DEMO", "Demo Pulse 128.mp3"), upper));
    ASSERT_TRUE(addAndLoad(1, upper));
    EXPECT_EQ(text(trackNamePath(1)), upper);
}
