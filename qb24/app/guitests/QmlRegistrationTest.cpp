// The QML module "Brellix" 1.0 and the metatypes as the user interface and the program's threads
// see them: a document importing the module uses every registered name, creatable elements come
// up, uncreatable ones fail with their reason, class names that QML must not know do not resolve,
// enumerations read as numbers; the metatype names denote the types their signatures spell and
// queued signals carry them between real threads.
#include "app/BrellixHasSubDirTester.h"
#include "app/BrellixQmlTypes.h"
#include "app/ListInformation.h"
#include "app/QmlMidiDeviceObject.h"
#include "app/QuitReasons.h"
#include "didiro/core/BeatInfoHost.h"
#include "librarian/List.h"
#include "library/analysis/AnalysisQueue.h"
#include "network/discoverer/Host.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/QmlFixture.h"
#include "testsupport/TempDir.h"

#include <QDataStream>
#include <QSequentialIterable>
#include <QThreadPool>
#include <QThread>
#include <QUuid>
#include <QVariant>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The library's list handle under the name its signatures spell.
using LibrarianListPointer = std::shared_ptr<librarian::List>;
using networkService::BeatInfoHost;

namespace {

class QmlRegistrationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerBrellixQmlTypes();
        registerLibraryMetaTypes();
    }

    // Creates `body` as the content of an Item in a document importing the module.
    std::unique_ptr<QObject> create(const QByteArray& body, const QByteArray& version = "1.0")
    {
        return qml.create("import QtQuick 2.0\nimport Brellix " + version + "\nItem {\n" + body +
                          "\n}\n");
    }
    QString errors() const { return qml.errors().join(QLatin1Char('\n')); }

    qbtest::QmlFixture qml;
};

// The names the module registers in this build, with the kind QML sees.
const char* const kUncreatableNames[] = {
    "ITrackData",
    "Step",
    "QAbstractItemModel",
    "BrellixWindowHandler",
    "LibrarianCollectionModel",
    "QItemSelectionModel",
    "LibrarianCollectionController",
    "LibrarianController",
    "RekordBoxImportJobController",
    "ITunesController",
    "SeratoController",
    "TraktorController",
    "RekordBoxController",
    "FilterBoxController",
    "TrackDeckControlLoadWorker",
    "JobController",
    "HotPlugger",
    "Vtr6100Controller",
};
const char* const kCreatableNames[] = {"WaveFormItem",
                                       "WaveFormPosition",
                                       "WaveFormZoom",
                                       "WaveformOverviewView",
                                       "QmlMidiDeviceObject",
                                       "QmlMidiDeviceObjectObserver",
                                       "BrellixHasSubDirTester",
                                       "HierarchyFilterModel",
                                       "FolderModel",
                                       "HumanizedSortModel"};

} // namespace

TEST_F(QmlRegistrationTest, EveryNameOfTheModuleIsAType)
{
    QByteArray body;
    int n = 0;
    for (const char* name : kUncreatableNames)
        body += "property " + QByteArray(name) + " p" + QByteArray::number(n++) + ": null\n";
    for (const char* name : kCreatableNames)
        body += QByteArray(name) + " { }\n";
    const auto object = create(body);
    ASSERT_TRUE(object) << errors().toStdString();
}

TEST_F(QmlRegistrationTest, UncreatableTypesFailWithTheirReason)
{
    struct Case
    {
        const char* name;
        const char* reason;
    } cases[] = {
        {"ITrackData", "ITrackData can't be created as it's a pure virtual class!"},
        {"Step", "Step can't be created as it's a pure virtual class!"},
        {"QAbstractItemModel", "QAbstractItemModel can't be created as it's a pure virtual class!"},
        {"QItemSelectionModel",
         "QItemSelectionModel can't be created as it's a pure virtual class!"},
        {"QuitReasons", "Can't create an enum."},
        {"LibrarianController", ""},
        {"RekordBoxImportJobController", ""},
        {"ITunesController", ""},
        {"LibrarianCollectionModel", ""},
        {"FilterBoxController", ""},
        {"JobController", ""},
        {"HotPlugger", ""},
        {"BrellixWindowHandler", ""},
        {"TrackLoadSource", ""},
        {"InsertListOptions", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::QmlFixture fresh;
        const auto object = fresh.create("import QtQuick 2.0\nimport Brellix 1.0\nItem { " +
                                         QByteArray(c.name) + " { } }\n");
        EXPECT_FALSE(object);
        const QString text = fresh.errors().join(QLatin1Char('\n'));
        EXPECT_FALSE(text.isEmpty());
        if (*c.reason) {
            EXPECT_TRUE(text.contains(QLatin1String(c.reason))) << text.toStdString();
        }
    }
}

TEST_F(QmlRegistrationTest, ClassNamesBehindOtherQmlNamesAndOtherVersionsDoNotResolve)
{
    for (const char* name : {"zulDeviceHotPlugger", "Property", "BrellixScriptRoot"}) {
        SCOPED_TRACE(name);
        qbtest::QmlFixture fresh;
        EXPECT_FALSE(fresh.create("import QtQuick 2.0\nimport Brellix 1.0\nItem { property " +
                                  QByteArray(name) + " p: null }\n"));
    }
    qbtest::QmlFixture other;
    EXPECT_FALSE(other.create("import QtQuick 2.0\nimport Brellix 2.0\nItem { }\n"));
}

TEST_F(QmlRegistrationTest, EnumerationsReadAsNumbers)
{
    const struct
    {
        const char* key;
        int value;
    } cases[] = {
        {"QuitReasons.Reboot", 1},
        {"QuitReasons.ControllerMode", 6},
        {"BrellixWindowHandler.LocationRightOfMainScreen", 2},
        {"InsertListOptions.Into", 1},
        {"InsertListOptions.After", 2},
        {"RemoteDeckPickerContext.InstantDouble", 1},
        {"RemoteDeckPickerContext.KeySync", 2},
        {"SpecialTrackFlags.ShowTrackNumber", 2},
        {"SpecialCategoryFlags.Fetching", 1},
        {"TrackLoadSource.DeckControl", 1},
        {"TrackLoadSource.Manual", 4},
    };
    QByteArray body;
    int n = 0;
    for (const auto& c : cases)
        body += "property int v" + QByteArray::number(n++) + ": " + c.key + "\n";
    const auto object = create(body);
    ASSERT_TRUE(object) << errors().toStdString();
    n = 0;
    for (const auto& c : cases)
        EXPECT_EQ(object->property(("v" + QByteArray::number(n++)).constData()).toInt(), c.value)
            << c.key;
}

TEST_F(QmlRegistrationTest, CreatableElementsWork)
{
    const auto object = create("property alias tester: tester\n"
                               "BrellixHasSubDirTester { id: tester; path: \"\" }\n"
                               "property var observer: device.getObjectObserver(\"/Pad1\")\n"
                               "QmlMidiDeviceObject { id: device }\n");
    ASSERT_TRUE(object) << errors().toStdString();
    auto* tester = object->property("tester").value<BrellixHasSubDirTester*>();
    ASSERT_NE(tester, nullptr);
    EXPECT_FALSE(tester->hasSubDir());
    auto* observer = object->property("observer").value<QObject*>();
    ASSERT_NE(observer, nullptr);
    EXPECT_FALSE(observer->property("isAssigned").toBool());
    EXPECT_TRUE(observer->property("assignmentPath").toString().isEmpty());
}

TEST_F(QmlRegistrationTest, AFolderModelMadeInQmlStartsEmptyAndListsTheFolderItIsGiven)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.writeFile(QStringLiteral("music/Alpha/a.txt"), "a"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("music/Beta/b.txt"), "b"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("music/loose.txt"), "c"));
    const auto object = create("property alias idle: idle\nproperty alias reading: reading\n"
                               "FolderModel { id: idle }\n"
                               "FolderModel { id: reading; rootPath: \"" +
                               dir.filePath(QStringLiteral("music")).toUtf8() + "\" }\n");
    ASSERT_TRUE(object) << errors().toStdString();
    auto* idle = object->property("idle").value<QAbstractItemModel*>();
    auto* reading = object->property("reading").value<QAbstractItemModel*>();
    ASSERT_NE(idle, nullptr);
    ASSERT_NE(reading, nullptr);
    EXPECT_TRUE(idle->property("rootPath").toString().isEmpty());
    EXPECT_FALSE(idle->property("isFetching").toBool());
    EXPECT_TRUE(idle->property("isEmpty").toBool());
    EXPECT_EQ(idle->rowCount(), 0);

    ASSERT_TRUE(qbtest::processEventsUntil(
        [reading] { return reading->rowCount() == 2 && !reading->property("isFetching").toBool(); },
        30000));
    QStringList names{reading->index(0, 0).data().toString(),
                      reading->index(1, 0).data().toString()};
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_FALSE(reading->property("isEmpty").toBool());
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(QmlRegistrationTest, AliasesDenoteOneTypeAndSeparateNamesSeparateTypes)
{
    const auto id = [](const char* name) { return QMetaType::type(name); };
    const std::pair<const char*, const char*> same[] = {
        {"QuitReasons", "QuitReasons::Reason"},
        {"QMap<QString,QVariant>", "QVariantMap"},
        {"ItemDataMap", "QMap<int,QVariant>"},
        {"BrellixHasSubDirTester::Result", "QPair<QString,bool>"},
        {"VectorUniversalIds", "std::vector<qlonglong>"},
        {"zul::refptr<BeatInfoHost>", "zul::refptr<networkService::BeatInfoHost>"},
        {"QVector<int64_t>", "QVector<long>"},
        {"int64_t", "long"},
    };
    for (const auto& [alias, type] : same) {
        SCOPED_TRACE(alias);
        EXPECT_NE(id(alias), QMetaType::UnknownType);
        EXPECT_EQ(id(alias), id(type));
    }
    EXPECT_NE(id("LibrarianListPointer"), QMetaType::UnknownType);
    EXPECT_NE(id("std::shared_ptr<librarian::List>"), QMetaType::UnknownType);
    EXPECT_NE(id("LibrarianListPointer"), id("std::shared_ptr<librarian::List>"));
    for (const char* name :
         {"std::string", "QVector<float>", "QVector<int>", "QVector<uchar>", "Qt::SortOrder",
          "QItemSelectionModel::SelectionFlag", "zul::refptr<zulNetworkExchange::Host>",
          "QAbstractSocket::SocketState", "ListInformation", "ThreadWeaver::JobInterface*",
          "LibrarianTrackPointer", "LibrarianDevicePointer", "librarian::TrackCollection::Sorting",
          "EDeck", "zul::refptr<LibrarianController>", "RekordBoxImportJobControllerPtr", "zul::refptr<zulDiscoverer::Host>",
          "AnalysisQueue::Action"})
        EXPECT_NE(id(name), QMetaType::UnknownType) << name;
}

TEST_F(QmlRegistrationTest, ContainersIterateAndTheSortOrderStreamsAsAnInteger)
{
    const QVariant ints = QVariant::fromValue(QVector<int>{3, 4});
    ASSERT_TRUE(ints.canConvert<QVariantList>());
    EXPECT_EQ(ints.value<QSequentialIterable>().size(), 2);
    const QVariant ids = QVariant::fromValue(std::vector<qlonglong>{1, 2, 3});
    EXPECT_EQ(ids.value<QSequentialIterable>().size(), 3);
    const QVariant bytes = QVariant::fromValue(QVector<uchar>{1});
    EXPECT_EQ(bytes.value<QSequentialIterable>().size(), 1);
    const QVariant map = QVariant::fromValue(QMap<QString, QString>{{"a", "b"}});
    EXPECT_TRUE(map.canConvert<QVariantMap>());
    EXPECT_EQ(map.value<QAssociativeIterable>().size(), 1);

    QByteArray data;
    {
        QDataStream out(&data, QIODevice::WriteOnly);
        out << QVariant::fromValue(Qt::DescendingOrder);
    }
    // A variant's stream: its type id, a null flag, then the value's four bytes.
    EXPECT_TRUE(data.endsWith(QByteArray::fromHex("00000001"))) << data.toHex().toStdString();
    QDataStream in(data);
    QVariant back;
    in >> back;
    EXPECT_EQ(back.value<Qt::SortOrder>(), Qt::DescendingOrder);
}

// ---- Queued signals between real threads --------------------------------------------------------

namespace {

// Receives each value on its own thread and remembers which thread ran the slot.
class Receiver : public QObject
{
    Q_OBJECT

public:
    QThread* ranOn = nullptr;
    QString text;

public slots:
    void onHost(zul::refptr<zulNetworkExchange::Host> host)
    {
        ranOn = QThread::currentThread();
        text = host ? QStringLiteral("host") : QStringLiteral("null");
    }
    void onResult(BrellixHasSubDirTester::Result result)
    {
        ranOn = QThread::currentThread();
        text = result.first + (result.second ? QStringLiteral(":yes") : QStringLiteral(":no"));
    }
    void onList(LibrarianListPointer list)
    {
        ranOn = QThread::currentThread();
        text = list ? QString::fromStdString(list->title.getValue()) : QString();
    }
    void onInformation(ListInformation information)
    {
        ranOn = QThread::currentThread();
        text = information.title;
    }
    void onReason(QuitReasons::Reason reason)
    {
        ranOn = QThread::currentThread();
        text = QuitReasons::name(reason);
    }
    // Spelled as the beat-info sender's signals spell it in the unit's sources.
    void onBeatInfoHost(zul::refptr<BeatInfoHost> host)
    {
        ranOn = QThread::currentThread();
        text = host ? QStringLiteral("beat info") : QStringLiteral("null");
    }
    void onDiscovered(zul::refptr<zulDiscoverer::Host> host)
    {
        ranOn = QThread::currentThread();
        text = host ? host->name() : QString();
    }
    void onAction(AnalysisQueue::Action action)
    {
        ranOn = QThread::currentThread();
        text = QString::number(action);
    }
};

} // namespace

TEST_F(QmlRegistrationTest, QueuedCallsCarryEachNameToAnotherThread)
{
    QThread thread;
    Receiver receiver;
    receiver.moveToThread(&thread);
    thread.start();

    auto list = std::make_shared<librarian::List>();
    list->title.setValue("Warm-up");
    ListInformation information;
    information.title = QStringLiteral("Renamed");
    const zul::refptr<zulNetworkExchange::Host> host(
        new zulNetworkExchange::Host(QUuid::createUuid()));
    // Q_ARG refers to its value: each value lives until the calls are made.
    const BrellixHasSubDirTester::Result result(QStringLiteral("/media"), true);
    const QuitReasons::Reason reason = QuitReasons::TestApp;
    const zul::refptr<BeatInfoHost> beatInfoHost(new BeatInfoHost(host));
    const zul::refptr<zulDiscoverer::Host> discovered(
        new zulDiscoverer::Host(QUuid::createUuid(), QStringLiteral("Unit 2"), 50000,
                                QStringLiteral("1.0"), QStringLiteral("QB24")));
    const AnalysisQueue::Action action = AnalysisQueue::Reanalyze;

    struct Call
    {
        const char* method;
        QGenericArgument argument;
        QString expected;
    } calls[] = {
        {"onHost", Q_ARG(zul::refptr<zulNetworkExchange::Host>, host), QStringLiteral("host")},
        {"onResult", Q_ARG(BrellixHasSubDirTester::Result, result), QStringLiteral("/media:yes")},
        {"onList", Q_ARG(LibrarianListPointer, list), QStringLiteral("Warm-up")},
        {"onInformation", Q_ARG(ListInformation, information), QStringLiteral("Renamed")},
        {"onReason", Q_ARG(QuitReasons::Reason, reason), QStringLiteral("TestApp")},
        {"onBeatInfoHost", Q_ARG(zul::refptr<BeatInfoHost>, beatInfoHost),
         QStringLiteral("beat info")},
        {"onDiscovered", Q_ARG(zul::refptr<zulDiscoverer::Host>, discovered),
         QStringLiteral("Unit 2")},
        {"onAction", Q_ARG(AnalysisQueue::Action, action), QStringLiteral("1")},
    };
    for (const Call& call : calls) {
        SCOPED_TRACE(call.method);
        receiver.text.clear();
        ASSERT_TRUE(QMetaObject::invokeMethod(&receiver, call.method, Qt::BlockingQueuedConnection,
                                              call.argument));
        EXPECT_EQ(receiver.ranOn, &thread);
        EXPECT_EQ(receiver.text, call.expected);
    }
    thread.quit();
    thread.wait();
}

#include "QmlRegistrationTest.moc"
