// Definitions of the program's logging categories and their announcement at load time.
//
// Announcement: before main() runs, every category of the list below is created in the order
// given and, when debug output is enabled for it at that moment, writes "init <name>". Creating
// them this early registers them with Qt's logging registry from the start, so that the rules file
// and a category filter installed later (the debug switches) reach them even when no code has
// written under them yet. The remaining categories are created on first use.
#include "tables/LoggingCategories.h"

#include <QDebug>

// Application.
Q_LOGGING_CATEGORY(lcBrellix, "zul.brellix", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixLocation, "zul.brellix.location", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixGui, "zul.brellix.gui", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixAnalysis, "zul.brellix.analysis", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDatabase, "zul.brellix.database", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixSerato, "zul.brellix.serato", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixTraktor, "zul.brellix.traktor", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixRekordbox, "zul.brellix.rekordbox", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixStreaming, "zul.brellix.streaming", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDatabaseModel, "zul.brellix.database.model", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDatabasePacking, "zul.brellix.database.packing", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDatabasePackingChronometry, "zul.brellix.database.packing.chronometry",
                   QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDatabaseCollector, "zul.brellix.database.collector", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixControllerList, "zul.brellix.controller.list", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixControllerFiletransfer, "zul.brellix.controller.filetransfer",
                   QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixJobcontrollerRekordboximport,
                   "zul.brellix.jobcontroller.rekordboximport", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixControllerIndexrestorer, "zul.brellix.controller.indexrestorer",
                   QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixControllerIndex, "zul.brellix.controller.index", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixNetwork, "zul.brellix.network", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixNetworkDhcpserver, "zul.brellix.network.dhcpserver", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixNetworkWifi, "zul.brellix.network.wifi", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcBrellixFirmwareUpgrade, "zul.brellix.firmware.upgrade", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixMissingfiles, "zul.brellix.missingfiles", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixJobcontroller, "zul.brellix.jobcontroller", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixJobcontrollerIdempotent, "zul.brellix.jobcontroller.idempotent",
                   QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixAnalytics, "zul.brellix.analytics", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixLibrarian, "zul.brellix.librarian", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixAutoplaycontrol, "zul.brellix.autoplaycontrol", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixBroadcast, "zul.brellix.broadcast", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixControllerItunes, "zul.brellix.controller.itunes", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDidiro, "zul.brellix.didiro", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixCrashreport, "zul.brellix.crashreport", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDidiroTrackdeck, "zul.brellix.didiro.trackdeck", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDidiroPlaycue, "zul.brellix.didiro.playcue", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixChronoUiFrametoframetimes, "zul.brellix.chrono.ui.frametoframetimes",
                   QtInfoMsg)
Q_LOGGING_CATEGORY(lcBrellixChronoUiFramerendertimes, "zul.brellix.chrono.ui.framerendertimes",
                   QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixSyncmanager, "zul.brellix.syncmanager", QtWarningMsg)

// Single categories of individual components.
Q_LOGGING_CATEGORY(lcPlayStateMachine, "zul.brellix.didiro.playstatemachine", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDatabaseAbstractmodelTranslate,
                   "zul.brellix.database.abstractmodel.translate", QtWarningMsg)
Q_LOGGING_CATEGORY(lcBrellixDatabaseRekordbox, "zul.brellix.database.rekordbox", QtWarningMsg)
Q_LOGGING_CATEGORY(lcWaveformTilerenderer, "zul.waveform.tilerenderer", QtWarningMsg)
Q_LOGGING_CATEGORY(lcMidiDeviceControl, "zul.midi.device.control", QtWarningMsg)
Q_LOGGING_CATEGORY(lcThread, "zul.thread", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFreeze, "zul.freeze", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDeviceidentifier, "zul.deviceidentifier", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDeviceidentifierMidi, "zul.deviceidentifier.midi", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDevicemanagerRtaudio, "zul.devicemanager.rtaudio", QtDebugMsg)
Q_LOGGING_CATEGORY(lcMetadataReaderTaglib, "zul.metadata.reader.taglib", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSeratoDB, "SeratoDB")
Q_LOGGING_CATEGORY(lcVfs, "zul.vfs", QtWarningMsg)
Q_LOGGING_CATEGORY(lcVfsFileenging, "zul.vfs.fileenging", QtWarningMsg)

// State map (the property tree).
Q_LOGGING_CATEGORY(lcStatemap, "zul.statemap", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStatemapChannel, "zul.statemap.channel", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStatemapNetworkadapter, "zul.statemap.networkadapter", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStatemapTranslator, "zul.statemap.translator", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStatemapThreadawareproperty, "zul.statemap.threadawareproperty", QtWarningMsg)

// Device manager.
Q_LOGGING_CATEGORY(lcDevicemanager, "zul.devicemanager", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDevicemanagerHotplugger, "zul.devicemanager.hotplugger", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDevicemanagerMidi, "zul.devicemanager.midi", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDevicemanagerMidiEnumerator, "zul.devicemanager.midi.enumerator", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDevicemanagerMidiIn, "zul.devicemanager.midi.in", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDevicemanagerMidiOut, "zul.devicemanager.midi.out", QtWarningMsg)

// File sharing between units.
Q_LOGGING_CATEGORY(lcNetworkFiletransfer, "zul.network.filetransfer", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkDirectoryRoot, "zul.network.directory.root", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkDirectoryRemote, "zul.network.directory.remote", QtWarningMsg)
Q_LOGGING_CATEGORY(lcDetailedNetworkFiletransfer, "detailed.zul.network.filetransfer", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkFiletransferProcessingthread,
                   "zul.network.filetransfer.processingthread", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkFiletransferRemoteFile, "zul.network.filetransfer.remote.file",
                   QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkFiletransferQtfiledidiro, "zul.network.filetransfer.qtfiledidiro",
                   QtWarningMsg)

// Network exchange.
Q_LOGGING_CATEGORY(lcNetwork, "zul.network", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkDirectory, "zul.network.directory", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkHost, "zul.network.host", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkService, "zul.network.service", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkServicePacketstream, "zul.network.service.packetstream", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkServiceTimecontroller, "zul.network.service.timecontroller",
                   QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkServer, "zul.network.server", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkConnection, "zul.network.connection", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNetworkThreadindicator, "zul.network.threadindicator", QtWarningMsg)

// Unit discovery.
Q_LOGGING_CATEGORY(lcDiscoverer, "zul.discoverer", QtWarningMsg)

// Local files.
Q_LOGGING_CATEGORY(lcFileStd, "zul.file.std", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFileCaching, "zul.file.caching", QtWarningMsg)

// Audio files.
Q_LOGGING_CATEGORY(lcFileformats, "zul.fileformats", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFileformatsFlac, "zul.fileformats.flac", QtWarningMsg)

// Controller assignments.
Q_LOGGING_CATEGORY(lcAssignments, "zul.assignments", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAssignmentsMidithread, "zul.assignments.midithread", QtWarningMsg)
Q_LOGGING_CATEGORY(lcAssignmentsDeviceadapter, "zul.assignments.deviceadapter", QtWarningMsg)

namespace {

using CategoryAccessor = const QLoggingCategory& (*)();

const CategoryAccessor kAnnounced[] = {
    lcBrellix,
    lcBrellixLocation,
    lcBrellixGui,
    lcBrellixAnalysis,
    lcBrellixDatabase,
    lcBrellixSerato,
    lcBrellixTraktor,
    lcBrellixRekordbox,
    lcBrellixStreaming,
    lcBrellixDatabaseModel,
    lcBrellixDatabasePacking,
    lcBrellixDatabasePackingChronometry,
    lcBrellixDatabaseCollector,
    lcBrellixControllerList,
    lcBrellixControllerFiletransfer,
    lcBrellixJobcontrollerRekordboximport,
    lcBrellixControllerIndexrestorer,
    lcBrellixControllerIndex,
    lcBrellixNetwork,
    lcBrellixNetworkDhcpserver,
    lcBrellixNetworkWifi,
    lcBrellixFirmwareUpgrade,
    lcBrellixMissingfiles,
    lcBrellixJobcontroller,
    lcBrellixJobcontrollerIdempotent,
    lcBrellixAnalytics,
    lcBrellixLibrarian,
    lcBrellixAutoplaycontrol,
    lcBrellixBroadcast,
    lcBrellixControllerItunes,
    lcBrellixDidiro,
    lcBrellixCrashreport,
    lcBrellixDidiroTrackdeck,
    lcBrellixDidiroPlaycue,
    lcBrellixChronoUiFrametoframetimes,
    lcBrellixChronoUiFramerendertimes,
    lcBrellixSyncmanager,
    lcPlayStateMachine,
    lcBrellixDatabaseAbstractmodelTranslate,
    lcWaveformTilerenderer,
    lcMetadataReaderTaglib,
    lcStatemap,
    lcStatemapChannel,
    lcStatemapNetworkadapter,
    lcStatemapTranslator,
    lcStatemapThreadawareproperty,
    lcDevicemanager,
    lcDevicemanagerHotplugger,
    lcDevicemanagerMidi,
    lcDevicemanagerMidiEnumerator,
    lcDevicemanagerMidiIn,
    lcDevicemanagerMidiOut,
    lcNetworkFiletransfer,
    lcNetworkDirectoryRoot,
    lcNetworkDirectoryRemote,
    lcDetailedNetworkFiletransfer,
    lcNetworkFiletransferProcessingthread,
    lcNetworkFiletransferRemoteFile,
    lcNetworkFiletransferQtfiledidiro,
    lcNetwork,
    lcNetworkDirectory,
    lcNetworkHost,
    lcNetworkService,
    lcNetworkServicePacketstream,
    lcNetworkServiceTimecontroller,
    lcNetworkServer,
    lcNetworkConnection,
    lcNetworkThreadindicator,
    lcDiscoverer,
    lcFileStd,
    lcFileCaching,
    lcFileformats,
    lcFileformatsFlac,
    lcAssignments,
    lcAssignmentsMidithread,
    lcAssignmentsDeviceadapter,
};

struct Announcement
{
    Announcement()
    {
        for (CategoryAccessor accessor : kAnnounced) {
            const QLoggingCategory& category = accessor();
            qCDebug(category).noquote() << "init" << category.categoryName();
        }
    }
};

const Announcement announcement;

} // namespace
