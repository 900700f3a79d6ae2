// The program's logging categories: their names, default thresholds, creation at load time and
// their response to rules, checked against Qt's real logging registry.
#include "tables/LoggingCategories.h"

#include <gtest/gtest.h>

#include <QSet>

#include <map>
#include <string>

namespace {

struct CategoryCase
{
    const QLoggingCategory& (*accessor)();
    const char* name;
    bool announced; // created before main() runs
};

const CategoryCase kCategories[] = {
    {&lcBrellix, "zul.brellix", true},
    {&lcBrellixLocation, "zul.brellix.location", true},
    {&lcBrellixGui, "zul.brellix.gui", true},
    {&lcBrellixAnalysis, "zul.brellix.analysis", true},
    {&lcBrellixDatabase, "zul.brellix.database", true},
    {&lcBrellixSerato, "zul.brellix.serato", true},
    {&lcBrellixTraktor, "zul.brellix.traktor", true},
    {&lcBrellixRekordbox, "zul.brellix.rekordbox", true},
    {&lcBrellixStreaming, "zul.brellix.streaming", true},
    {&lcBrellixDatabaseModel, "zul.brellix.database.model", true},
    {&lcBrellixDatabasePacking, "zul.brellix.database.packing", true},
    {&lcBrellixDatabasePackingChronometry, "zul.brellix.database.packing.chronometry", true},
    {&lcBrellixDatabaseCollector, "zul.brellix.database.collector", true},
    {&lcBrellixControllerList, "zul.brellix.controller.list", true},
    {&lcBrellixControllerFiletransfer, "zul.brellix.controller.filetransfer", true},
    {&lcBrellixJobcontrollerRekordboximport, "zul.brellix.jobcontroller.rekordboximport", true},
    {&lcBrellixControllerIndexrestorer, "zul.brellix.controller.indexrestorer", true},
    {&lcBrellixControllerIndex, "zul.brellix.controller.index", true},
    {&lcBrellixNetwork, "zul.brellix.network", true},
    {&lcBrellixNetworkDhcpserver, "zul.brellix.network.dhcpserver", true},
    {&lcBrellixNetworkWifi, "zul.brellix.network.wifi", true},
    {&lcBrellixFirmwareUpgrade, "zul.brellix.firmware.upgrade", true},
    {&lcBrellixMissingfiles, "zul.brellix.missingfiles", true},
    {&lcBrellixJobcontroller, "zul.brellix.jobcontroller", true},
    {&lcBrellixJobcontrollerIdempotent, "zul.brellix.jobcontroller.idempotent", true},
    {&lcBrellixAnalytics, "zul.brellix.analytics", true},
    {&lcBrellixLibrarian, "zul.brellix.librarian", true},
    {&lcBrellixAutoplaycontrol, "zul.brellix.autoplaycontrol", true},
    {&lcBrellixBroadcast, "zul.brellix.broadcast", true},
    {&lcBrellixControllerItunes, "zul.brellix.controller.itunes", true},
    {&lcBrellixDidiro, "zul.brellix.didiro", true},
    {&lcBrellixCrashreport, "zul.brellix.crashreport", true},
    {&lcBrellixDidiroTrackdeck, "zul.brellix.didiro.trackdeck", true},
    {&lcBrellixDidiroPlaycue, "zul.brellix.didiro.playcue", true},
    {&lcBrellixChronoUiFrametoframetimes, "zul.brellix.chrono.ui.frametoframetimes", true},
    {&lcBrellixChronoUiFramerendertimes, "zul.brellix.chrono.ui.framerendertimes", true},
    {&lcBrellixSyncmanager, "zul.brellix.syncmanager", true},
    {&lcPlayStateMachine, "zul.brellix.didiro.playstatemachine", true},
    {&lcBrellixDatabaseAbstractmodelTranslate, "zul.brellix.database.abstractmodel.translate",
     true},
    {&lcBrellixDatabaseRekordbox, "zul.brellix.database.rekordbox", false},
    {&lcWaveformTilerenderer, "zul.waveform.tilerenderer", true},
    {&lcMidiDeviceControl, "zul.midi.device.control", false},
    {&lcThread, "zul.thread", false},
    {&lcFreeze, "zul.freeze", false},
    {&lcDeviceidentifier, "zul.deviceidentifier", false},
    {&lcDeviceidentifierMidi, "zul.deviceidentifier.midi", false},
    {&lcDevicemanagerRtaudio, "zul.devicemanager.rtaudio", false},
    {&lcMetadataReaderTaglib, "zul.metadata.reader.taglib", true},
    {&lcSeratoDB, "SeratoDB", false},
    {&lcVfs, "zul.vfs", false},
    {&lcVfsFileenging, "zul.vfs.fileenging", false},
    {&lcStatemap, "zul.statemap", true},
    {&lcStatemapChannel, "zul.statemap.channel", true},
    {&lcStatemapNetworkadapter, "zul.statemap.networkadapter", true},
    {&lcStatemapTranslator, "zul.statemap.translator", true},
    {&lcStatemapThreadawareproperty, "zul.statemap.threadawareproperty", true},
    {&lcDevicemanager, "zul.devicemanager", true},
    {&lcDevicemanagerHotplugger, "zul.devicemanager.hotplugger", true},
    {&lcDevicemanagerMidi, "zul.devicemanager.midi", true},
    {&lcDevicemanagerMidiEnumerator, "zul.devicemanager.midi.enumerator", true},
    {&lcDevicemanagerMidiIn, "zul.devicemanager.midi.in", true},
    {&lcDevicemanagerMidiOut, "zul.devicemanager.midi.out", true},
    {&lcNetworkFiletransfer, "zul.network.filetransfer", true},
    {&lcNetworkDirectoryRoot, "zul.network.directory.root", true},
    {&lcNetworkDirectoryRemote, "zul.network.directory.remote", true},
    {&lcDetailedNetworkFiletransfer, "detailed.zul.network.filetransfer", true},
    {&lcNetworkFiletransferProcessingthread, "zul.network.filetransfer.processingthread", true},
    {&lcNetworkFiletransferRemoteFile, "zul.network.filetransfer.remote.file", true},
    {&lcNetworkFiletransferQtfiledidiro, "zul.network.filetransfer.qtfiledidiro", true},
    {&lcNetwork, "zul.network", true},
    {&lcNetworkDirectory, "zul.network.directory", true},
    {&lcNetworkHost, "zul.network.host", true},
    {&lcNetworkService, "zul.network.service", true},
    {&lcNetworkServicePacketstream, "zul.network.service.packetstream", true},
    {&lcNetworkServiceTimecontroller, "zul.network.service.timecontroller", true},
    {&lcNetworkServer, "zul.network.server", true},
    {&lcNetworkConnection, "zul.network.connection", true},
    {&lcNetworkThreadindicator, "zul.network.threadindicator", true},
    {&lcDiscoverer, "zul.discoverer", true},
    {&lcFileStd, "zul.file.std", true},
    {&lcFileCaching, "zul.file.caching", true},
    {&lcFileformats, "zul.fileformats", true},
    {&lcFileformatsFlac, "zul.fileformats.flac", true},
    {&lcAssignments, "zul.assignments", true},
    {&lcAssignmentsMidithread, "zul.assignments.midithread", true},
    {&lcAssignmentsDeviceadapter, "zul.assignments.deviceadapter", true},
};

// Which message types a category shows without any rule.
struct Enabled
{
    bool debug, info, warning, critical;
    bool operator==(const Enabled& o) const
    {
        return debug == o.debug && info == o.info && warning == o.warning && critical == o.critical;
    }
};

Enabled enabledOf(const QLoggingCategory& c)
{
    return {c.isDebugEnabled(), c.isInfoEnabled(), c.isWarningEnabled(), c.isCriticalEnabled()};
}

std::string describe(const Enabled& e)
{
    return std::string("debug=") + (e.debug ? "1" : "0") + " info=" + (e.info ? "1" : "0") +
           " warning=" + (e.warning ? "1" : "0") + " critical=" + (e.critical ? "1" : "0");
}

// Names seen by a category filter, which Qt applies to every registered category on install.
QSet<QString>& filteredNames()
{
    static QSet<QString> names;
    return names;
}
QLoggingCategory::CategoryFilter g_previousFilter = nullptr;
void recordingFilter(QLoggingCategory* category)
{
    filteredNames().insert(QString::fromLatin1(category->categoryName()));
    if (g_previousFilter)
        g_previousFilter(category);
}

} // namespace

// Kept first in this file: the filter must see the announced categories before any test of this
// executable has called their accessors.
TEST(LoggingCategories, AnnouncedCategoriesAreRegisteredBeforeFirstUse)
{
    filteredNames().clear();
    g_previousFilter = QLoggingCategory::installFilter(recordingFilter);
    QLoggingCategory::installFilter(g_previousFilter);
    int announced = 0;
    for (const CategoryCase& c : kCategories) {
        if (!c.announced)
            continue;
        ++announced;
        EXPECT_TRUE(filteredNames().contains(QString::fromLatin1(c.name))) << c.name;
    }
    EXPECT_EQ(announced, 76);
}

TEST(LoggingCategories, NamesAndDefaultThresholds)
{
    QLoggingCategory::setFilterRules(QString());
    const std::map<std::string, Enabled> special = {
        {"zul.brellix.chrono.ui.frametoframetimes", {false, true, true, true}},
        {"zul.brellix.network.wifi", {false, false, false, true}},
        {"zul.devicemanager.rtaudio", {true, true, true, true}},
        {"SeratoDB", {true, true, true, true}},
    };
    const Enabled usual{false, false, true, true};
    QSet<QString> names;
    for (const CategoryCase& c : kCategories) {
        const QLoggingCategory& category = c.accessor();
        EXPECT_STREQ(category.categoryName(), c.name);
        EXPECT_EQ(&category, &c.accessor()) << c.name << ": one object per accessor";
        names.insert(QString::fromLatin1(c.name));
        const auto it = special.find(c.name);
        const Enabled expected = it == special.end() ? usual : it->second;
        EXPECT_EQ(enabledOf(category), expected) << c.name << ": " << describe(enabledOf(category))
                                                 << ", expected " << describe(expected);
    }
    EXPECT_EQ(names.size(), 86);
}

TEST(LoggingCategories, RulesSwitchCategoriesByName)
{
    struct RuleCase
    {
        const char* rules;
        const QLoggingCategory& (*accessor)();
        Enabled expected;
    };
    const RuleCase cases[] = {
        {"zul.brellix.network.wifi.warning=true",
         &lcBrellixNetworkWifi,
         {false, false, true, true}},
        {"zul.metadata.reader.taglib.debug=true",
         &lcMetadataReaderTaglib,
         {true, false, true, true}},
        // Categories that only announce themselves can be switched like every other.
        {"zul.brellix.crashreport=true", &lcBrellixCrashreport, {true, true, true, true}},
        {"SeratoDB.debug=false", &lcSeratoDB, {false, true, true, true}},
        {"zul.vfs.fileenging.critical=false", &lcVfsFileenging, {false, false, true, false}},
    };
    for (const RuleCase& c : cases) {
        QLoggingCategory::setFilterRules(QString::fromLatin1(c.rules));
        EXPECT_EQ(enabledOf(c.accessor()), c.expected)
            << c.rules << ": " << describe(enabledOf(c.accessor()));
    }
    QLoggingCategory::setFilterRules(QString());
    EXPECT_FALSE(lcMetadataReaderTaglib().isDebugEnabled());
    EXPECT_FALSE(lcBrellixNetworkWifi().isWarningEnabled());
}
