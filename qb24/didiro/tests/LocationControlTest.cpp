// The locations node on real folders: which locations exist, user folders made on demand, and
// the development fallback for program-folder entries.
#include "didiro/K7BrellixPathHandler.h"
#include "didiro/LocationControl.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/State.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

class LocationControlTest : public ::testing::Test
{
protected:
    LocationControlTest()
        : factory(new BrellixTranslatorFactory), map(new BrellixStateMap(factory.get()))
    {
        QCoreApplication::instance()->setProperty("UserFileFolder", QStringLiteral("QB24"));
        root = QDir(temp.path());
        root.mkpath(QStringLiteral("user"));
        root.mkpath(QStringLiteral("a/b/c/program"));
        client =
            zul::refptr<RefcountedStateNode>(new RefcountedStateNode(nullptr, "Client", map.get()));
        locations = zul::refptr<LocationControl>(new LocationControl(client.get(), map.get()));
        locations->setUserDataFolder(root.filePath(QStringLiteral("user")));
    }
    QString location(const char* name)
    {
        return locationDirectory(map.get(), QString::fromLatin1(name)).path();
    }

    qbtest::TempDir temp;
    QDir root;
    zul::refptr<BrellixTranslatorFactory> factory;
    zul::refptr<StateMap> map;
    zul::refptr<RefcountedStateNode> client;
    zul::refptr<LocationControl> locations;
};

TEST_F(LocationControlTest, ProgramEntriesUserFoldersAndTheDevelopmentFallback)
{
    const QString program = root.filePath(QStringLiteral("a/b/c/program"));
    QDir(program).mkpath(QStringLiteral("AssignmentFiles"));
    // "Firmware" only in the development tree four levels up.
    root.mkpath(QStringLiteral("QB24/Apps/Brellix/AdditionalFiles/Firmware"));
    locations->init(program);

    struct Case
    {
        const char* name;
        QString expected;
    };
    const Case cases[] = {
        {"AssignmentPath", QDir(program).filePath(QStringLiteral("AssignmentFiles"))},
        {"FirmwarePath", QDir::cleanPath(root.filePath(
                             QStringLiteral("QB24/Apps/Brellix/AdditionalFiles/Firmware")))},
        {"UserProfilesLocation", root.filePath(QStringLiteral("user/UserProfiles"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QDir::cleanPath(location(c.name)), QDir::cleanPath(c.expected)) << c.name;
    EXPECT_TRUE(QDir(root.filePath(QStringLiteral("user/UserProfiles"))).exists());
    // Ten locations on a unit that is not the ZULDJ model.
    EXPECT_EQ(locations->persistentProperties().size(), 10u);
    EXPECT_EQ(location("ImportedAudioPath"), QStringLiteral("."));
}

TEST_F(LocationControlTest, MissingEntriesStayUnderTheProgramFolder)
{
    const QString program = root.filePath(QStringLiteral("a/b/c/program"));
    EXPECT_EQ(locations->resolvePath(QDir(program), QStringLiteral("Nowhere"), false),
              QDir(program).filePath(QStringLiteral("Nowhere")));
}

} // namespace

namespace {

TEST_F(LocationControlTest, PathHandlerResolvesLocationPlaceholders)
{
    const QDir meta(root.filePath(QStringLiteral("meta")));
    const QDir drums(root.filePath(QStringLiteral("drums")));
    root.mkpath(QStringLiteral("meta"));
    map->getProperty("/Client/Locations/SampleMetaDataPath")
        ->setState(State::makeString(meta.path()));
    map->getProperty("/Client/Locations/RenderedDrumLoopsPath")
        ->setState(State::makeString(drums.path()));
    K7BrellixPathHandler handler;
    handler.setStateMap(map.get());
    handler.setLocationControl(locations.get());

    // Written and read back through the placeholder.
    {
        auto out = handler.openForWriting("$SampleMetaData/a.json");
        ASSERT_TRUE(out);
        out->write("x");
    }
    EXPECT_TRUE(QFile::exists(meta.filePath(QStringLiteral("a.json"))));
    EXPECT_TRUE(handler.openForReading("$SampleMetaData/a.json"));
    // Without the slash the path is taken as it stands (and does not exist here).
    EXPECT_FALSE(handler.openForReading("$SampleMetaDataa.json"));

    struct Case
    {
        const char* path;
        const char* expected; // null: not resolved
    };
    const QByteArray drumsPath = drums.absolutePath().toUtf8();
    const Case cases[] = {{"$RenderedDrumLoops/x.wav", "/x.wav"},
                          {"$RenderedDrumLoopsy.wav", "y.wav"},
                          {"$ImportedAudio/z.wav", nullptr}};
    for (const Case& c : cases) {
        char* resolved = handler.resolvePath(c.path);
        if (!c.expected) {
            EXPECT_EQ(resolved, nullptr) << c.path;
        } else {
            ASSERT_NE(resolved, nullptr) << c.path;
            EXPECT_EQ(QByteArray(resolved), drumsPath + c.expected);
        }
        std::free(resolved);
    }
}

} // namespace
