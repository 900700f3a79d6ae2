// The client object on a real state map under a temporary data root: its derived values, its idle
// work, its state file across two clients, and the library tasks it lets finish when it goes.
#include "app/BrellixClient.h"

#include "app/LibraryImportControllers.h"
#include "importers/controllers/ITunesControllerXml.h"
#include "importers/controllers/RekordBoxController.h"
#include "importers/controllers/RekordBoxImportJobController.h"
#include "importers/controllers/SeratoController.h"
#include "importers/controllers/TraktorController.h"
#include "library/LibrarianController.h"

#include "didiro/LocationControl.h"
#include "app/SerialThreadPool.h"
#include "platform/PlatformPaths.h"
#include "statemap/io/ConfigurationText.h"
#include "statemap/tree/BrellixStateMap.h"
#include "statemap/tree/Property.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "testsupport/TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>
#include <QRunnable>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

// ---- Derived values
// ----------------------------------------------------------------------------------

TEST(BrellixClientValues, OutputPairNamesFollowTheChannelCount)
{
    const struct
    {
        int channels;
        QStringList names;
    } table[] = {
        {-1, {}},
        {0, {QStringLiteral("No Output channels available")}},
        {1, {QStringLiteral("Audio Output 1")}},
        {2, {QStringLiteral("Audio Output 1/2")}},
        {5, {QStringLiteral("Audio Output 1/2"), QStringLiteral("Audio Output 3/4")}},
        {8,
         {QStringLiteral("Audio Output 1/2"), QStringLiteral("Audio Output 3/4"),
          QStringLiteral("Audio Output 5/6"), QStringLiteral("Audio Output 7/8")}},
    };
    for (const auto& row : table)
        EXPECT_EQ(BrellixClient::outputPairNames(row.channels), row.names) << row.channels;
}

TEST(BrellixClientValues, DateFormatPutsTheFirstOfDayAndMonthFirst)
{
    const struct
    {
        const char* qt;
        const char* strftime;
    } table[] = {{"M/d/yy", "%m/%d/%Y"},
                 {"dd.MM.yy", "%d/%m/%Y"},
                 {"yyyy-MM-dd", "%m/%d/%Y"},
                 {"yyyy", "%d/%m/%Y"},
                 {"MM/yy", "%d/%m/%Y"}};
    for (const auto& row : table)
        EXPECT_EQ(BrellixClient::dateFormatFor(QString::fromLatin1(row.qt)),
                  QString::fromLatin1(row.strftime))
            << row.qt;
}

TEST(BrellixClientValues, MemoryFigureIsVmSizeInRoundedMegabytes)
{
    const struct
    {
        const char* status;
        int megabytes;
    } table[] = {{"Name:\tQB24\nVmSize:   1536 kB\nVmRSS: 10 kB\n", 2},
                 {"VmSize: 1535 kB\n", 1},
                 {"VmPeak: 9999 kB\nVmSize:\t 4096 kB", 4},
                 {"VmSize: 2048 MB\n", 0},
                 {"Name:\tQB24\n", 0},
                 {"", 0}};
    for (const auto& row : table)
        EXPECT_EQ(BrellixClient::memoryUsedFromStatus(QByteArray(row.status)), row.megabytes)
            << row.status;
}

TEST(BrellixClientValues, SampleRateFallsBackTo44100)
{
    const struct
    {
        const char* text;
        uint32_t rate;
    } table[] = {{"48000", 48000}, {"44100", 44100}, {"", 44100}, {"0", 44100}, {"fast", 44100}};
    for (const auto& row : table)
        EXPECT_EQ(BrellixClient::sampleRateFromText(QString::fromLatin1(row.text)), row.rate)
            << row.text;
}

// ---- A client on a state map
// -------------------------------------------------------------------------

namespace {

class ClientFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousRoot = platform::PlatformPaths::root();
        platform::PlatformPaths::setRoot(m_root.path());
        QCoreApplication::setOrganizationName(QStringLiteral("Vekmora"));
        QCoreApplication::setApplicationName(QStringLiteral("QB24"));
        qApp->setProperty("Version", QStringLiteral("1.4.2"));
    }
    void TearDown() override
    {
        platform::PlatformPaths::setRoot(m_previousRoot);
        qApp->setProperty("Version", QVariant());
    }

    // A fresh state map with the device configuration (settings overridden as given, e.g.
    // {"IntegrateSerato", "True"}), and a client initialised on it.
    zul::refptr<BrellixClient>
    startClient(std::initializer_list<std::pair<const char*, const char*>> settings = {})
    {
        m_map = new BrellixStateMap(new BrellixTranslatorFactory);
        m_map->setIdleThread(QThread::currentThreadId());
        EXPECT_TRUE(
            loadConfigurationText(QStringLiteral(":/Configuration.txt"), m_map.get(), QString()));
        for (const auto& setting : settings)
            m_map->getProperty(std::string("/Configuration/") + setting.first)
                ->setState(State::makeString(QString::fromLatin1(setting.second)));
        zul::refptr<BrellixClient> client(
            new BrellixClient(nullptr, m_map.get(), nullptr, nullptr));
        client->init(nullptr);
        return client;
    }

    template <class T>
    zul::refptr<T> translator(const char* path)
    {
        zul::refptr<Property> property = m_map->findProperty(path);
        return property ? property->translatorAs<T>() : zul::refptr<T>();
    }

    qbtest::TempDir m_root;
    QString m_previousRoot;
    zul::refptr<BrellixStateMap> m_map;
};

} // namespace

TEST_F(ClientFixture, IdleWorkRunsOnEvery101stCall)
{
    zul::refptr<BrellixClient> client = startClient();
    zul::refptr<IntegerTranslator> used = translator<IntegerTranslator>("/Client/MemoryUsed");
    ASSERT_TRUE(used);
    for (int pass = 0; pass < 2; ++pass) {
        used->setUnnormalized(0);
        for (int call = 1; call <= 100; ++call)
            client->idle();
        EXPECT_EQ(client->idleCount(), 100);
        EXPECT_EQ(used->unnormalizedValue(), 0) << "no pass before the 101st call";
        client->idle();
        EXPECT_EQ(client->idleCount(), 0);
        EXPECT_GT(used->unnormalizedValue(), 0) << "the pass reads this process's memory figure";
    }
}

TEST_F(ClientFixture, WarnsOnceForEachNewPeakAboveTheRisingThreshold)
{
    zul::refptr<BrellixClient> client = startClient();
    const struct
    {
        int used;
        bool warns;
        int threshold;
    } table[] = {{1200, false, 1500}, {1550, true, 1600}, {1580, false, 1600},
                 {1590, false, 1600}, {1650, true, 1700}, {1400, false, 1700}};
    zul::refptr<IntegerTranslator> peak = translator<IntegerTranslator>("/Client/MemoryPeak");
    int expectedPeak = 0;
    for (const auto& row : table) {
        EXPECT_EQ(client->applyMemoryFigure(row.used), row.warns) << row.used;
        EXPECT_EQ(client->memoryThreshold(), row.threshold) << row.used;
        expectedPeak = std::max(expectedPeak, row.used);
        EXPECT_EQ(peak->unnormalizedValue(), expectedPeak);
    }
}

TEST_F(ClientFixture, DriveSlotsGiveTypeAndLabelOfTheFirstMatchingSlot)
{
    zul::refptr<BrellixClient> client = startClient();
    const struct
    {
        const char* id;
        int type;
        const char* label;
    } table[] = {
        {"/devices/platform/usb3/3-1/3-1.2/3-1.2:1.0/host0/block/sda", 1, "USB 2"},
        {"/devices/platform/ff0c0000.dwmmc/mmc_host/mmc1/block/mmcblk1", 2, "SD"},
        {"/devices/platform/usb3/3-1/3-1.6/block/sdb", 1, "USB 1"},
        {"/devices/platform/usb3/3-1/3-1.1/block/sdc", 1, "USB 3"},
        {"/devices/platform/usb1/1-1/block/sdd", 0, ""},
        {"", 0, ""},
    };
    for (const auto& row : table) {
        const QString id = QString::fromLatin1(row.id);
        EXPECT_EQ(client->deviceTypeForId(id), row.type) << row.id;
        EXPECT_EQ(client->labelForId(id), QString::fromLatin1(row.label)) << row.id;
    }
}

TEST_F(ClientFixture, SampleRateWaitsForTheDidiro)
{
    zul::refptr<BrellixClient> client = startClient();
    EXPECT_FALSE(client->setSampleRate(96000));
    EXPECT_EQ(client->audioInfo().sampleRate, 96000u);
}

TEST_F(ClientFixture, RegisteredPropertiesSurviveAndTransientOnesStartAgain)
{
    {
        zul::refptr<BrellixClient> client = startClient();
        EXPECT_FALSE(translator<TwoStateTranslator>("/Client/EnablePageCacheStatistics")->state());
        translator<TwoStateTranslator>("/Client/EnablePageCacheStatistics")->setState(true);
        translator<TwoStateTranslator>("/Client/Quit")->setState(true);
        translator<TwoStateTranslator>("/Client/Shift")->setState(true);
        translator<IntegerTranslator>("/Client/MemoryPeak")->setUnnormalized(321);
        client.reset(); // saves "/Client/"
    }
    m_map.reset();
    EXPECT_TRUE(QFile::exists(m_root.filePath(QStringLiteral(
        "media/wm55-internal/AppDataUser/Vekmora/QB24/State/BrellixClientState.json"))));

    zul::refptr<BrellixClient> again = startClient();
    EXPECT_TRUE(translator<TwoStateTranslator>("/Client/EnablePageCacheStatistics")->state());
    EXPECT_FALSE(translator<TwoStateTranslator>("/Client/Quit")->state());
    EXPECT_FALSE(translator<TwoStateTranslator>("/Client/Shift")->state());
    EXPECT_EQ(translator<IntegerTranslator>("/Client/MemoryPeak")->unnormalizedValue(), 0);
}

// ---- Pending library tasks at shutdown ---------------------------------------------------------

namespace {

// Opens when the client announces that it waits for the thread pools.
struct ShutdownGate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
};
ShutdownGate* g_gate = nullptr;
QtMessageHandler g_previousHandler = nullptr;

void gateOnShutdownMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_gate && text.contains(QStringLiteral("Waiting for Thread Pools to clear"))) {
        std::lock_guard<std::mutex> lock(g_gate->mutex);
        g_gate->open = true;
        g_gate->opened.notify_all();
    }
    if (g_previousHandler)
        g_previousHandler(type, context, text);
}

class SaveTask : public QRunnable
{
public:
    SaveTask(std::atomic<int>* done, ShutdownGate* gate) : m_done(done), m_gate(gate) {}
    void run() override
    {
        if (m_gate) {
            std::unique_lock<std::mutex> lock(m_gate->mutex);
            m_gate->opened.wait(lock, [this] { return m_gate->open; });
        }
        m_done->fetch_add(1);
    }

private:
    std::atomic<int>* m_done;
    ShutdownGate* m_gate;
};

} // namespace

TEST_F(ClientFixture, QueuedLibraryTasksRunBeforeTheClientGoes)
{
    zul::refptr<BrellixClient> client = startClient();

    ShutdownGate gate;
    g_gate = &gate;
    QLoggingCategory::setFilterRules(QStringLiteral("zul.brellix.debug=true"));
    g_previousHandler = qInstallMessageHandler(gateOnShutdownMessage);

    // The first task holds the single worker until the client starts to go; the rest are queued.
    constexpr int kTasks = 20;
    std::atomic<int> done{0};
    serialThreadPool()->start(new SaveTask(&done, &gate));
    for (int i = 1; i < kTasks; ++i)
        serialThreadPool()->start(new SaveTask(&done, nullptr));

    client.reset();

    qInstallMessageHandler(g_previousHandler);
    QLoggingCategory::setFilterRules(QString());
    g_gate = nullptr;
    EXPECT_TRUE(gate.open);
    EXPECT_EQ(done.load(), kTasks);
}

// ---- Importers of other DJ programs' libraries
// ------------------------------------------------------------

TEST_F(ClientFixture, ImportControllersHangUnderTheLibraryAsConfigured)
{
    const struct
    {
        const char* value; // of all four integration settings
        bool integrated;
    } table[] = {{"False", false}, {"True", true}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.value);
        zul::refptr<BrellixClient> client =
            startClient({{"IntegrateITunes", row.value},
                         {"IntegrateSerato", row.value},
                         {"IntegrateTraktor", row.value},
                         {"IntegrateRekordBox", row.value}});
        LibrarianController* library = client->librarianController();
        LibraryImportControllers* importers = client->importControllers();
        ASSERT_TRUE(library);
        ASSERT_TRUE(importers);

        // Each controller is the library node's child of its name, or absent with its setting.
        const struct
        {
            const char* node;
            StateNode* controller;
            bool expected;
        } nodes[] = {
            {"iTunes", importers->iTunesController(), row.integrated},
            {"Serato", importers->seratoController(), row.integrated},
            {"traktor", importers->traktorController(), row.integrated},
            {"rekordbox", importers->rekordBoxController(), row.integrated},
            {"RekordBoxImportJobController", importers->rekordBoxImportJobController(), true},
        };
        for (const auto& node : nodes) {
            SCOPED_TRACE(node.node);
            EXPECT_EQ(node.controller != nullptr, node.expected);
            EXPECT_EQ(library->child(node.node),
                      node.controller ? static_cast<zul::INode*>(node.controller) : nullptr);
        }
        EXPECT_EQ(bool(m_map->findProperty("/Client/Librarian/Serato/StopRefreshing")),
                  row.integrated);

        // The drive import names the drive through the library controller.
        RekordBoxImportJobController* driveImport = importers->rekordBoxImportJobController();
        QSignalSpy named(driveImport,
                         &RekordBoxImportJobController::currentlyProcessedDeviceNameChanged);
        driveImport->start(m_root.path() + QStringLiteral("/NODRIVE"));
        EXPECT_EQ(driveImport->currentlyProcessedDeviceName(),
                  library->deviceNameForPath(m_root.path() + QStringLiteral("/NODRIVE")));
        EXPECT_EQ(named.count(), 1);

        // Updates wait for the end of the start-up.
        if (row.integrated) {
            EXPECT_FALSE(importers->traktorController()->startupComplete());
            importers->setStartupComplete();
            for (FileImportController* controller :
                 {static_cast<FileImportController*>(importers->iTunesController()),
                  static_cast<FileImportController*>(importers->traktorController()),
                  static_cast<FileImportController*>(importers->rekordBoxController())})
                EXPECT_TRUE(controller->startupComplete());
        }

        // The client goes, its importers before its library controller.
        client.reset();
    }
}
