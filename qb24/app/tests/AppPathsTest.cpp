// Application paths: the user-data tree under a temporary platform root, the path table, the
// known-devices file choice, the content folders and the QML import paths.
#include "app/AppPaths.h"

#include "platform/PlatformPaths.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QQmlEngine>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

namespace {

class AppPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        m_oldRoot = platform::PlatformPaths::root();
        platform::PlatformPaths::setRoot(m_root.path());
    }
    void TearDown() override { platform::PlatformPaths::setRoot(m_oldRoot); }

    QString underRoot(const QString& unitPath) const { return m_root.path() + unitPath; }

    qbtest::TempDir m_root;
    QString m_oldRoot;
};

// Points the home folder (and with it the user's music and documents folders) at a folder for
// one scope.
class ScopedHome
{
public:
    explicit ScopedHome(const QString& home)
        : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")),
          m_hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
    {
        qputenv("HOME", home.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toLocal8Bit());
    }
    ~ScopedHome()
    {
        qputenv("HOME", m_oldHome);
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_oldConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }

private:
    QByteArray m_oldHome, m_oldConfig;
    bool m_hadConfig;
};

} // namespace

TEST_F(AppPathsTest, UserDataFolderIsCreatedLevelByLevel)
{
    struct Case
    {
        QString folder, organisation, expectedUnitPath;
    };
    const Case cases[] = {
        {"QB24", "Vekmora", "/media/wm55-internal/AppDataUser/Vekmora/QB24"},
        {"QB24", "Vek\\mora", "/media/wm55-internal/AppDataUser/Vek/mora/QB24"},
        {"Sub\\QB24", "Vekmora", "/media/wm55-internal/AppDataUser/Vekmora/Sub/QB24"},
    };
    for (const Case& c : cases) {
        const QString path = appDataUserPath(c.folder, c.organisation);
        EXPECT_EQ(path, underRoot(c.expectedUnitPath));
        EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
        // A second start finds everything in place.
        EXPECT_EQ(appDataUserPath(c.folder, c.organisation), path);
    }
}

TEST_F(AppPathsTest, PathTableOfAPlayerKeepsEverythingOnTheInternalStorage)
{
    AppPathTable table;
    addFolderPaths(table, QStringLiteral("QB24"), QStringLiteral("Vekmora"), true);
    const QString userData =
        underRoot(QStringLiteral("/media/wm55-internal/AppDataUser/Vekmora/QB24"));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(QString::fromStdString(table.at(kUserDataDirKey)), userData);
    EXPECT_EQ(QString::fromStdString(table.at(kStateDirectoryKey)), userData + "/State");
    EXPECT_EQ(QString::fromStdString(table.at(kLibraryDirectoryKey)), userData + "/Korvel Library");
    for (const auto& entry : table)
        EXPECT_TRUE(QFileInfo(QString::fromStdString(entry.second)).isDir()) << entry.second;
}

TEST_F(AppPathsTest, LibraryOfOtherConfigurationsGoesIntoTheMusicFolder)
{
    qbtest::TempDir home;
    ASSERT_TRUE(home.isValid());
    ScopedHome scopedHome(home.path());
    // No music folder yet: it is created along with the library folder.
    const QString music =
        QDir(QStandardPaths::writableLocation(QStandardPaths::MusicLocation)).absolutePath();
    ASSERT_TRUE(music.startsWith(home.path())) << music.toStdString();
    AppPathTable table;
    addFolderPaths(table, QStringLiteral("QB24"), QStringLiteral("Vekmora"), false);
    const QString library = QString::fromStdString(table.at(kLibraryDirectoryKey));
    EXPECT_EQ(library, music + QStringLiteral("/Korvel Library"));
    EXPECT_TRUE(QFileInfo(library).isDir());
    EXPECT_TRUE(QString::fromStdString(table.at(kStateDirectoryKey)).startsWith(m_root.path()));
}

TEST_F(AppPathsTest, UncreatableFolderEndsTheProgram)
{
    ASSERT_TRUE(m_root.writeFile(QStringLiteral("plain-file"), "x"));
    const QString base = m_root.filePath(QStringLiteral("plain-file"));
    ::testing::GTEST_FLAG(death_test_style) = "threadsafe";
    EXPECT_DEATH(ensureSubdirectory(base, QStringLiteral("State")),
                 "Could not create path .*/plain-file/State");
}

TEST(KnownDeviceList, PrefersTheDeviceSpecificFile)
{
    const QString specific = QStringLiteral("vfs:/Devices/RK7300V/KnownDevices.xml");
    const QString generic = QStringLiteral("vfs:/Devices/KnownDevices.xml");
    struct Case
    {
        QSet<QString> present;
        QString expected;
    };
    const Case cases[] = {
        {{specific, generic}, specific}, {{generic}, generic}, {{}, specific}, // named anyway
    };
    for (const Case& c : cases) {
        QStringList asked;
        const QString chosen =
            knownDeviceListPath(QStringLiteral("RK7300V"), [&](const QString& p) {
                asked << p;
                return c.present.contains(p);
            });
        EXPECT_EQ(chosen, c.expected);
        EXPECT_EQ(asked.first(), specific);
    }
    // Without a handler for "vfs:" paths nothing opens.
    EXPECT_EQ(knownDeviceListPath(QStringLiteral("RK7300V")), specific);
}

TEST(ContentFolders, OrderAndContentLocationSetting)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.isValid());
    qbtest::TempDir home;
    ScopedHome scopedHome(home.path());
    const QString program = programFolderPath();
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    struct Case
    {
        std::string configuredContent; // the table's "BrellixContent"; empty: not in the table
        QVariant setting;              // "Content Location"; invalid: not set
        QStringList expected;
    };
    const QStringList fixed = {program + "/Content", program + "/../Content",
                               appDir + "/../Resources/Content"};
    const Case cases[] = {
        {"", QVariant(), fixed + QStringList{documents + "/QB24/User Content"}},
        {"", QStringLiteral("Extra"), fixed + QStringList{program + "/Extra"}},
        {"", QStringLiteral("/media/usb1/Content"), fixed + QStringList{"/media/usb1/Content"}},
        {"/media/wm55-internal/Content", QVariant(),
         QStringList{"/media/wm55-internal/Content"} + fixed +
             QStringList{documents + "/QB24/User Content"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        QSettings settings(dir.filePath(QStringLiteral("settings-%1.ini").arg(n++)),
                           QSettings::IniFormat);
        if (c.setting.isValid())
            settings.setValue(QStringLiteral("Content Location"), c.setting);
        AppPathTable table;
        if (!c.configuredContent.empty())
            table[kContentDirectoryKey] = c.configuredContent;
        EXPECT_EQ(contentFolders(table, settings, QStringLiteral("QB24")), c.expected)
            << contentFolders(table, settings, QStringLiteral("QB24")).join(" | ").toStdString();
    }
}

TEST(ProgramFolder, EndsWithASeparator)
{
    const QString program = programFolderPath();
    EXPECT_TRUE(program.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(program.endsWith(QStringLiteral("//")));
    EXPECT_EQ(program, QDir::cleanPath(QCoreApplication::applicationDirPath()) + "/");
}

TEST_F(AppPathsTest, QmlEnginesGetTheSameImportPaths)
{
    // The engine keeps only import folders that exist.
    const QString unitQml = underRoot(QStringLiteral("/usr/qt/qml"));
    ASSERT_TRUE(QDir().mkpath(unitQml));
    const QString programQml = QCoreApplication::applicationDirPath() + "/qml";
    const bool createdProgramQml = !QFileInfo::exists(programQml);
    ASSERT_TRUE(QDir().mkpath(programQml));

    QQmlEngine engine;
    addQmlImportPaths(&engine);
    const QStringList paths = engine.importPathList();
    const int unitIndex = paths.indexOf(QDir(unitQml).canonicalPath());
    const int programIndex = paths.indexOf(QDir(programQml).canonicalPath());
    if (createdProgramQml)
        QDir().rmdir(programQml);
    ASSERT_GE(unitIndex, 0) << paths.join(" | ").toStdString();
    ASSERT_GE(programIndex, 0) << paths.join(" | ").toStdString();
    // Each added path goes to the front, so the later one is searched first.
    EXPECT_LT(programIndex, unitIndex);
    addQmlImportPaths(nullptr); // no engine, nothing to do
}
