#include "app/BrellixQmlTypes.h"

#include "app/BrellixHasSubDirTester.h"
#include "app/BrellixScriptRoot.h"
#include "app/BrellixSettings.h"
#include "app/BrellixWindowHandler.h"
#include "app/EDeck.h"
#include "app/InsertListOptions.h"
#include "app/ListInformation.h"
#include "app/QmlMidiDeviceObject.h"
#include "app/QmlMidiDeviceObjectObserver.h"
#include "app/QuitReasons.h"
#include "app/RemoteDeckPickerContext.h"
#include "app/SpecialCategoryFlags.h"
#include "app/SpecialTrackFlags.h"
#include "app/TrackLoadSource.h"
#include "devices/PowerStatusControl.h"
#include "importers/controllers/ITunesControllerXml.h"
#include "importers/controllers/RekordBoxController.h"
#include "importers/controllers/RekordBoxImportJobController.h"
#include "importers/controllers/SeratoController.h"
#include "importers/controllers/TraktorController.h"
#include "devices/zulDeviceHotPlugger.h"
#include "didiro/core/BeatInfoHost.h"
#include "didiro/deck/TrackDeckControlLoadWorker.h"
#include "didiro/mixer/RecordingViewStateController.h"
#include "didiro/trackdata/ITrackData.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EListType.h"
#include "librarian/List.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "librarian/TrackOrder.h"
#include "library/analysis/AnalysisQueue.h"
#include "library/browser/FilterBoxController.h"
#include "library/browser/FolderModel.h"
#include "library/browser/HierarchyFilterModel.h"
#include "library/browser/HumanizedSortModel.h"
#include "library/browser/LibrarianCollectionController.h"
#include "library/browser/LibrarianCollectionModel.h"
#include "library/jobs/JobController.h"
#include "library/Vtr6100Controller.h"
#include "library/LibrarianController.h"
#include "network/discoverer/Host.h"
#include "network/exchange/NetworkExchangeHost.h"
#include "network/exchange/HostModel.h"
#include "network/exchange/NetworkExchangeService.h"
#include "network/exchange/ServiceFilteredHostModel.h"
#include "statemap/qml/StateMapQmlTypes.h"
#include "views/WaveFormItem.h"
#include "views/WaveFormPositionItem.h"
#include "views/WaveFormZoomItem.h"
#include "views/WaveformOverviewItem.h"
#include "statemap/translators/Step.h"

#include <ThreadWeaver/JobInterface>

#include <QAbstractItemModel>
#include <QAbstractSocket>
#include <QDataStream>
#include <QItemSelectionModel>
#include <QMap>
#include <QPair>
#include <QVector>
#include <QtQml>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using brellixqml::kMajor;
using brellixqml::kMinor;
using brellixqml::kModule;

// A second name for a type id that exists already.
void alias(const char* name, int id)
{
    QMetaType::registerTypedef(name, id);
}

// Stream operators of an enumeration carried as a signed 32-bit integer.
template <class E>
void saveEnumAsInt32(QDataStream& stream, const void* value)
{
    stream << qint32(*static_cast<const E*>(value));
}

template <class E>
void loadEnumAsInt32(QDataStream& stream, void* value)
{
    qint32 number = 0;
    stream >> number;
    *static_cast<E*>(value) = static_cast<E>(number);
}

template <class E>
void registerEnumStreamOperators(int id)
{
    QMetaType::registerStreamOperators(id, &saveEnumAsInt32<E>, &loadEnumAsInt32<E>);
}

template <class T>
void uncreatable(const char* name, const char* reason = "")
{
    qmlRegisterUncreatableType<T>(kModule, kMajor, kMinor, name, QString::fromLatin1(reason));
}

// A class that holds only an enumeration, which QML reads as the type name, a point and the key.
void enumerationHolder(const QMetaObject& metaObject, const char* name)
{
    qmlRegisterUncreatableMetaObject(metaObject, kModule, kMajor, kMinor, name, QString());
}

template <class T>
void creatable(const char* name)
{
    qmlRegisterType<T>(kModule, kMajor, kMinor, name);
}

void registerQuitReasons()
{
    const int id = qRegisterMetaType<QuitReasons::Reason>("QuitReasons::Reason");
    alias("QuitReasons", id);
    qmlRegisterUncreatableMetaObject(QuitReasons::staticMetaObject, kModule, kMajor, kMinor,
                                     "QuitReasons", QStringLiteral("Can't create an enum."));
}

// The types of the module that the user interface names, in the module's order. The waveform
// sub and riser items, the browser's other models and controllers and the streaming and
// network-service classes are registered here by the work that brings them.
void registerModuleTypes()
{
    creatable<WaveFormItem>("WaveFormItem");
    creatable<WaveFormPositionItem>("WaveFormPosition");
    creatable<WaveFormZoomItem>("WaveFormZoom");
    creatable<WaveformOverviewItem>("WaveformOverviewView");
    uncreatable<ITrackData>("ITrackData",
                            "ITrackData can't be created as it's a pure virtual class!");
    uncreatable<Step>("Step", "Step can't be created as it's a pure virtual class!");
    uncreatable<QAbstractItemModel>(
        "QAbstractItemModel", "QAbstractItemModel can't be created as it's a pure virtual class!");
    uncreatable<BrellixWindowHandler>("BrellixWindowHandler");
    creatable<HierarchyFilterModel>("HierarchyFilterModel");
    creatable<FolderModel>("FolderModel");
    creatable<HumanizedSortModel>("HumanizedSortModel");
    uncreatable<LibrarianCollectionModel>("LibrarianCollectionModel");
    uncreatable<QItemSelectionModel>(
        "QItemSelectionModel",
        "QItemSelectionModel can't be created as it's a pure virtual class!");
    uncreatable<LibrarianCollectionController>("LibrarianCollectionController");
    uncreatable<LibrarianController>("LibrarianController");
    uncreatable<RekordBoxImportJobController>("RekordBoxImportJobController");
    // The iTunes controller the program makes reads the library list file.
    uncreatable<ITunesControllerXml>("ITunesController");
    uncreatable<SeratoController>("SeratoController");
    uncreatable<TraktorController>("TraktorController");
    uncreatable<RekordBoxController>("RekordBoxController");
    uncreatable<FilterBoxController>("FilterBoxController");
    uncreatable<TrackDeckControlLoadWorker>("TrackDeckControlLoadWorker");
    enumerationHolder(InsertListOptions::staticMetaObject, "InsertListOptions");
    enumerationHolder(RemoteDeckPickerContext::staticMetaObject, "RemoteDeckPickerContext");
    enumerationHolder(SpecialTrackFlags::staticMetaObject, "SpecialTrackFlags");
    enumerationHolder(SpecialCategoryFlags::staticMetaObject, "SpecialCategoryFlags");
    enumerationHolder(TrackLoadSource::staticMetaObject, "TrackLoadSource");
    uncreatable<JobController>("JobController");
    uncreatable<zulDeviceHotPlugger>("HotPlugger");
    uncreatable<Vtr6100Controller>("Vtr6100Controller");
    creatable<QmlMidiDeviceObject>("QmlMidiDeviceObject");
    creatable<QmlMidiDeviceObjectObserver>("QmlMidiDeviceObjectObserver");
}

// The network exchange's handles and Qt's socket state, which its packet streams carry.
void registerNetworkExchangeTypes()
{
    qRegisterMetaType<zul::refptr<zulNetworkExchange::Host>>(
        "zul::refptr<zulNetworkExchange::Host>");
    qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
    // As the service's isReadyChanged spells it.
    qRegisterMetaType<zul::refptr<zulNetworkExchange::Service>>("zul::refptr<Service>");
    qRegisterMetaType<QAbstractSocket::SocketError>("QAbstractSocket::SocketError");
    // The unit list: creatable in QML (without a network such a model stays empty).
    creatable<zulNetworkExchange::HostModel>("HostModel");
    qmlRegisterType<zulNetworkExchange::ServiceFilteredHostModel>("Network", 1, 0,
                                                                  "ServiceFilteredHostModel");
}

// The discoverer's handle of a unit it found.
void registerDiscoveryTypes()
{
    qRegisterMetaType<zul::refptr<zulDiscoverer::Host>>("zul::refptr<zulDiscoverer::Host>");
}

// Values of the controllers, models and library handles between the network registration and the
// sub-directory tester.
void registerValueTypes()
{
    // The beat-info peer's handle, also under the name without its namespace.
    qRegisterMetaType<zul::refptr<networkService::BeatInfoHost>>("zul::refptr<BeatInfoHost>");
    qRegisterMetaType<QItemSelectionModel::SelectionFlag>("QItemSelectionModel::SelectionFlag");
    registerEnumStreamOperators<Qt::SortOrder>(qRegisterMetaType<Qt::SortOrder>("Qt::SortOrder"));
    qRegisterMetaType<std::string>("std::string");
    // The platform's 64-bit integer of the signatures (long on a 64-bit desktop, long long on the
    // unit).
    qRegisterMetaType<int64_t>("int64_t");
    qRegisterMetaType<QVector<float>>("QVector<float>");
    qRegisterMetaType<QVector<int>>("QVector<int>");
    const int itemData = qRegisterMetaType<QMap<int, QVariant>>("QMap<int,QVariant>");
    qRegisterMetaType<QMap<QString, QString>>("QMap<QString,QString>");
    alias("QMap<QString,QVariant>", QMetaType::QVariantMap);
    qRegisterMetaType<QVector<qlonglong>>("QVector<qlonglong>");
    qRegisterMetaType<QVector<int64_t>>("QVector<int64_t>");
    qRegisterMetaType<QVector<uchar>>("QVector<uchar>");
    alias("ItemDataMap", itemData);
    qRegisterMetaType<EDeck>("EDeck");
    qRegisterMetaType<AnalysisQueue::Action>("AnalysisQueue::Action");
    qRegisterMetaType<std::vector<std::shared_ptr<librarian::Device>>>(
        "std::vector<std::shared_ptr<librarian::Device>>");
    qRegisterMetaType<zul::refptr<ITrackData>>("zul::refptr<ITrackData>");
    qRegisterMetaType<zul::refptr<LibrarianController>>("zul::refptr<LibrarianController>");
    qRegisterMetaType<zul::refptr<RekordBoxImportJobController>>("RekordBoxImportJobControllerPtr");
    qRegisterMetaType<std::shared_ptr<librarian::List>>("std::shared_ptr<librarian::List>");
    qRegisterMetaType<librarian::EListType>("librarian::EListType");
    qRegisterMetaType<librarian::ETrackColumn>("librarian::ETrackColumn");
    qRegisterMetaType<librarian::EDatabaseType>("librarian::EDatabaseType");
    qRegisterMetaType<ListInformation>("ListInformation");
    qRegisterMetaType<std::shared_ptr<ThreadWeaver::JobInterface>>("std::shared_ptr<JobInterface>");
}

void registerSubDirTester()
{
    creatable<BrellixHasSubDirTester>("BrellixHasSubDirTester");
    const int pair = qRegisterMetaType<QPair<QString, bool>>("QPair<QString,bool>");
    alias("BrellixHasSubDirTester::Result", pair);
    uncreatable<RecordingViewStateController>("RecordingViewStateController");
}

void registerJobTypes()
{
    qRegisterMetaType<ThreadWeaver::JobInterface*>("ThreadWeaver::JobInterface*");
}

// Objects the main window hands to QML as properties.
void registerShellObjects()
{
    qRegisterMetaType<PowerStatusControl*>("PowerStatusControl*");
    qRegisterMetaType<BrellixSettings*>("BrellixSettings*");
    qRegisterMetaType<BrellixScriptRoot*>("BrellixScriptRoot*");
}

} // namespace

void registerBrellixQmlTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerStateMapQmlTypes();
        registerQuitReasons();
        registerModuleTypes();
        registerDiscoveryTypes();
        registerNetworkExchangeTypes();
        registerValueTypes();
        registerSubDirTester();
        registerJobTypes();
        registerShellObjects();
    });
}

void registerLibraryMetaTypes()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<std::shared_ptr<librarian::Track>>("LibrarianTrackPointer");
        qRegisterMetaType<librarian::LibrarianPerformanceDataPointer>(
            "LibrarianPerformanceDataPointer");
        qRegisterMetaType<librarian::LibrarianTrackCollectionPointer>(
            "LibrarianTrackCollectionPointer");
        qRegisterMetaType<std::shared_ptr<librarian::DatabaseConnectionInterface>>(
            "LibrarianDatabaseConnectionInterfacePointer");
        qRegisterMetaType<std::shared_ptr<librarian::List>>("LibrarianListPointer");
        qRegisterMetaType<librarian::LibrarianDevicePointer>("LibrarianDevicePointer");
        alias("VectorUniversalIds",
              qRegisterMetaType<std::vector<qlonglong>>("std::vector<qlonglong>"));
        qRegisterMetaType<librarian::TrackCollection::Sorting>(
            "librarian::TrackCollection::Sorting");
    });
}
