#include "app/BrellixClient.h"

#include "statemap/base/ShutdownWaits.h"

#include "app/AppPaths.h"
#include "app/ApplicationProperties.h"
#include "didiro/core/BrellixDidiro.h"
#include "app/BrellixDidiroBuilder.h"
#include "app/CommandLineArgumentParser.h"
#include "didiro/analysis/AnalysisManager.h"
#include "didiro/BrellixTimer.h"
#include "didiro/Configuration.h"
#include "app/HostInterface.h"
#include "app/IProgressInterface.h"
#include "app/LibraryBackgroundTasks.h"
#include "app/LibraryImportControllers.h"
#include "app/MigrationProgressObserver.h"
#include "didiro/readers/zulFileFormats.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "app/JobController.h"
#include "app/DeviceHostAdapter.h"
#include "app/QuitReasons.h"
#include "devices/KorvelConnectController.h"
#include "devices/LT05FXControl.h"
#include "devices/MidiDeviceControl.h"
#include "devices/zulHost.h"
#include "devices/zulDeviceHotPlugger.h"
#include "devices/zulDeviceHotPluggerPrivate.h"
#include "librarian/DatabaseMigrationSteps.h"
#include "librarian/Librarian.h"
#include "librarian/LibrarySchema.h"
#include "library/trackdata/LibrarianTrackDataFactory.h"
#include "library/LibrarianController.h"
#include "library/AddAndLoadToDeckController.h"
#include "library/analysis/AnalysisController.h"
#include "library/analysis/AnalysisHelper.h"
#include "app/ShellLogSinks.h"
#include "network/files/zulFileFactory.h"
#include "platform/PlatformPaths.h"
#include "didiro/LocationControl.h"
#include "didiro/mixer/PreferencesControl.h"
#include "app/SerialThreadPool.h"
#include "assignments/AssignmentTypes.h"
#include "assignments/ScriptRoot.h"
#include "devices/zulDeviceIdentifier.h"
#include "devices/zulDeviceManager.h"
#include "devices/zulHost.h"
#include "statemap/bridges/FreezeDetectorProbe.h"
#include "network/exchange/AbstractNetwork.h"
#include "network/exchange/NetworkHolder.h"
#include "statemap/io/StateDeSerializer.h"
#include "statemap/io/StateMapNetworkAdapter.h"
#include "statemap/io/StateSerializer.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "statemap/translators/IntegerTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTextStream>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kMemoryRange = 16777216;

QString selectedText(const zul::refptr<Property>& property)
{
    if (!property)
        return QString();
    zul::refptr<StringListTranslator> list = property->translatorAs<StringListTranslator>();
    return list ? list->string() : QString();
}

int selectedIndex(const zul::refptr<Property>& property)
{
    if (!property)
        return -1;
    zul::refptr<StringListTranslator> list = property->translatorAs<StringListTranslator>();
    return list ? list->index() : -1;
}

void setInteger(const zul::refptr<Property>& property, int value)
{
    if (!property)
        return;
    if (zul::refptr<IntegerTranslator> integer = property->translatorAs<IntegerTranslator>())
        integer->setUnnormalized(value);
}

int integerValue(const zul::refptr<Property>& property)
{
    if (!property)
        return 0;
    zul::refptr<IntegerTranslator> integer = property->translatorAs<IntegerTranslator>();
    return integer ? integer->unnormalizedValue() : 0;
}

// One drive slot of the device configuration ("/Configuration/USBSlot/<n>/...").
struct DriveSlot
{
    QString id;
    QString label;
    int type;
};

std::string slotKey(int slot, const char* key)
{
    return "/Configuration/USBSlot/" + std::to_string(slot) + "/" + key;
}

// The first slot whose Id occurs in the drive's id.
const DriveSlot* slotForId(const std::vector<DriveSlot>& table, const QString& id)
{
    for (const DriveSlot& slot : table) {
        if (!slot.id.isEmpty() && id.contains(slot.id))
            return &slot;
    }
    return nullptr;
}

// The drive slots of the configuration, n = 1, 2 ... while "/Configuration/USBSlot/<n>/Id" exists.
std::vector<DriveSlot> readDriveSlots(StateMap* stateMap)
{
    std::vector<DriveSlot> table;
    for (int slot = 1; stateMap->findProperty(slotKey(slot, "Id")); ++slot) {
        table.push_back({stateMap->getValue(slotKey(slot, "Id")).toString(),
                         stateMap->getValue(slotKey(slot, "Label")).toString(),
                         stateMap->getValue(slotKey(slot, "Type")).toString().trimmed().toInt()});
    }
    return table;
}

bool twoStateValue(const zul::refptr<Property>& property)
{
    if (!property)
        return false;
    zul::refptr<TwoStateTranslator> twoState = property->translatorAs<TwoStateTranslator>();
    return twoState && twoState->state();
}

} // namespace

// ---- Construction
// ----------------------------------------------------------------------------------

BrellixClient::BrellixClient(HostInterface* host, StateMap* stateMap,
                             zulNetworkExchange::AbstractNetwork* network, JobController* jobController)
    : QObject(nullptr), RefcountedStateNode(nullptr, "Client", stateMap), m_host(host),
      m_stateMap(stateMap), m_audioInfo(new BrellixAudioInfo{44100, 1024}),
      m_jobController(jobController)
{
    m_cueChannel = Configuration::flag(stateMap, "CueChannel");
    m_zoneOut = Configuration::flag(stateMap, "ZoneOut");
    m_recorderWithoutInternalMixer = Configuration::flag(stateMap, "Recorder") &&
                                     !Configuration::flag(stateMap, "InternalMixerMode");
    m_numberOfDecks = Configuration::numberOfDecks(stateMap);

    // Drives: the device host's hot plugger (the client's own without a host), told the label and
    // type of the drive slots. The drives present now are fed to it at the end of init.
    m_hotPlugger = host ? host->hotPlugger() : zul::refptr<zulDeviceHotPlugger>();
    if (!m_hotPlugger)
        m_hotPlugger = zul::make_ref<zulDeviceHotPlugger>();
    // The resolvers run on pool threads: they get a copy of the slot table (the configuration
    // does not change) rather than the client.
    const std::vector<DriveSlot> slotTable = readDriveSlots(m_stateMap.get());
    m_hotPlugger->setSlotLabelResolver([slotTable](const QString& nativePath) {
        const DriveSlot* slot = slotForId(slotTable, nativePath);
        return slot ? slot->label : QString();
    });
    m_hotPlugger->setSlotTypeResolver([slotTable](const QString& nativePath) {
        const DriveSlot* slot = slotForId(slotTable, nativePath);
        return slot ? slot->type : 0;
    });
    if (network)
        m_networkHolder = new zulNetworkExchange::NetworkHolder(
            zul::refptr<zulNetworkExchange::AbstractNetwork>(network));
}

zulNetworkExchange::AbstractNetwork* BrellixClient::network() const
{
    return m_networkHolder ? m_networkHolder->network().get() : nullptr;
}

// ---- Initialisation
// ------------------------------------------------------------------------------

void BrellixClient::init(IProgressInterface* progress)
{
    StateMap* map = m_stateMap.get();
    const QString programFolder = QDir::cleanPath(QCoreApplication::applicationDirPath());

    // Locations: the user-data folder, the state folder, then the other locations.
    m_locationControl = new LocationControl(this, map);
    addChild(m_locationControl.get());
    m_locationControl->setUserDataFolder(
        appDataUserPath(QCoreApplication::applicationName(), QCoreApplication::organizationName()));
    zul::refptr<Property> statePath =
        m_locationControl->createProperty("StatePath", State::createEmptyString(), 0);
    if (zul::refptr<StringTranslator> text = statePath->translatorAs<StringTranslator>())
        text->setString(m_locationControl->resolvePath(QDir(), QStringLiteral("State"), true));
    m_locationControl->init(programFolder);

    // Client state: registered properties created from here on take their saved values.
    {
        zul::refptr<StateDeSerializer> reader(
            new StateDeSerializer(m_stateMap, applicationVersion()));
        const QString file = locationDirectory(map, QStringLiteral("StatePath"))
                                 .filePath(QString::fromLatin1(kStateFileName));
        const QJsonObject document =
            QFile::exists(file) ? reader->readJsonFile(file) : QJsonObject();
        reader->setDocument(document);
        map->setDeSerializer(reader);
    }

    m_timer = new BrellixTimer(map, m_numberOfDecks);
    m_preferencesControl = new PreferencesControl(this, map, m_timer.get());
    addChild(m_preferencesControl.get());

    if (m_networkHolder)
        m_remoteStateAdapter = new StateMapNetworkAdapter(m_stateMap, m_networkHolder);

    initFiles();

    // The library over the file layer, with the library schema for new databases, the steps
    // that bring the oldest libraries' performance data up to date, and the date formats of the
    // system's locale.
    m_librarian = std::make_shared<librarian::Librarian>(
        &brellixLibraryLogSink, std::make_shared<zulFileFactory>(),
        static_cast<long long>(QRandomGenerator::global()->generate64()));
    m_librarian->setSchemaCreator(&librarian::createLibrarySchema);
    for (const auto& step : librarian::createPerformanceDataMigrationSteps())
        m_librarian->addMigration(step);
    const std::string dateFormat =
        dateFormatFor(QLocale::system().dateFormat(QLocale::ShortFormat)).toStdString();
    m_librarian->setDateFormat(dateFormat);
    m_librarian->setDateTimeFormat(dateFormat + " %H:%M:%S");
    // Until the initialisation ends, a library migration shows on the start-up progress.
    const MigrationProgressObserver migrationProgress(m_librarian->getNotifier(), progress);

    m_quit = createProperty("Quit", State::makeTwoState(false, false, "", "", true), 0);

    m_audioDevices = hostProperty("/Host/AudioDevices");
    m_bufferSizes = hostProperty("/Host/AudioDeviceBufferSizes");
    m_sampleRates = hostProperty("/Host/AudioDeviceSampleRates");
    m_upSampleRates = hostProperty("/Host/AudioDeviceUpSampleRates");

    m_audioInfo->sampleRate = sampleRateFromText(selectedText(m_sampleRates));
    const uint32_t maximumBuffer = m_host ? m_host->maximumBufferSize() : m_audioInfo->bufferSize;
    const uint32_t bufferEntry = selectedText(m_bufferSizes).trimmed().toUInt();
    // A buffer of 0 frames (no entry) keeps the size the record was made with.
    if (bufferEntry > 0)
        m_audioInfo->bufferSize = std::min(bufferEntry, maximumBuffer);

    createOutputLists();

    m_audioDevices->addObserver(this);
    m_bufferSizes->addObserver(this);
    m_sampleRates->addObserver(this);
    // The selections as created (or restored from the state file) are in force from the first
    // block.
    m_masterOutputIndex = selectedIndex(m_masterOutput);
    m_cueOutputIndex = selectedIndex(m_cueOutput);
    publishOutputSelection();

    m_memoryUsed = createProperty("MemoryUsed",
                                  State::createIntegerWithValue(0, -kMemoryRange, kMemoryRange), 0);
    m_memoryPeak = createProperty("MemoryPeak",
                                  State::createIntegerWithValue(0, -kMemoryRange, kMemoryRange), 0);
    createProperty("Shift", State::makeTwoState(false, false, "NotPressed", "Pressed", true), 0);

    // The mixer link; the network's host reports reach it once unit discovery is built.
    m_mixerLinkController = new KorvelConnectController(this, map);
    // The two FX slots of an attached LT05 mixer, under "/Client/Mixer".
    if (Configuration::isPlayerOrConsole(map) && Configuration::hasMixer(map) &&
        !Configuration::internalMixerMode(map)) {
        m_mixerFxNodes.push_back(zul::make_ref<RefcountedStateNode>(this, "Mixer", map));
        for (int slot = 0; slot < 2; ++slot)
            m_mixerFxNodes.push_back(
                zul::make_ref<LT05FXControl>(m_mixerFxNodes.front().get(), map, slot));
    }

    // The track data factory over the library, with the analysis tempo range of the
    // preferences and the offline analyzers: two on a player or a console, else one per deck and
    // five more ("onlyOneAnalyzer": one).
    auto preference = [map](const char* path, double fallback) {
        const zul::refptr<Property> property = map->findProperty(path);
        const zul::refptr<NormalizedFloatTranslator> value =
            property ? property->translatorAs<NormalizedFloatTranslator>() : nullptr;
        return value ? double(value->unnormalized()) : fallback;
    };
    const int platformKind = LibrarianTrackDataFactory::platformKindFor(
        Configuration::isPlayerOrConsole(map), Configuration::isZULDJ(map) ? "ZULDJ" : QString());
    AnalysisManager::Options analysis;
    analysis.analyzerCount = Configuration::isPlayerOrConsole(map) ? 2 : m_numberOfDecks + 5;
    analysis.onlyOneAnalyzer =
        CommandLineArgumentParser::isOptionSet(QStringLiteral("onlyOneAnalyzer"));
    analysis.noAnalyzerOutput =
        CommandLineArgumentParser::isOptionSet(QStringLiteral("noAnalyzerOutput"));
    if (CommandLineArgumentParser::isOptionSet(QStringLiteral("discoPort")))
        analysis.discoPort = CommandLineArgumentParser::optionValue(QStringLiteral("discoPort"));
    zul::refptr<LibrarianTrackDataFactory> trackDataFactory(new LibrarianTrackDataFactory(
        m_librarian, m_librarian->getFileFactory(), std::make_shared<AnalysisManager>(analysis),
        preference("/Client/Preferences/TempoMinLimit", 30.0),
        preference("/Client/Preferences/TempoMaxLimit", 250.0), platformKind));
    m_trackDataFactory = trackDataFactory;

    // The library's facade, "/Client/Librarian"; it hears the hot plugger from now on. Its
    // database clean-up, the track data's saves and history entries and the analysis queue's
    // removal of stored analyses run on the serial pool. Its analysis controller analyses the
    // library's tracks with the track data factory's analyzers, whether or not they are on a deck.
    LibraryTaskStarters::install(librarytasks::programStarters());
    zul::refptr<BrellixTimer> timer = m_timer;
    LibrarianController::SubControllerMaker analysisController =
        [map, trackDataFactory, timer](LibrarianController& librarian) {
            return zul::refptr<StateNode>(zul::make_ref<AnalysisController>(
                &librarian, map, zul::refptr<ITrackDataFactory>(trackDataFactory),
                librarian.librarian(), timer.get(), librarian.jobControllerReference()));
        };
    m_librarianController = zul::make_ref<LibrarianController>(
        this, map, m_librarian, m_hotPlugger, m_jobController, m_locationControl.get(),
        m_host ? m_host->pathTableEntry(kLibraryDirectoryKey) : std::string(),
        std::move(analysisController));
    // The importers of other DJ programs' libraries hang under it.
    m_importControllers =
        std::make_unique<LibraryImportControllers>(*m_librarianController, map);
    trackDataFactory->setLibrarianController(m_librarianController);
    // Tracks brought in by an import are analysed when automatic analysis is on.
    if (AddAndLoadToDeckController* addAndLoad =
            m_librarianController->addAndLoadToDeckController()) {
        auto analysis = std::make_shared<AnalysisHelper>(true, map);
        addAndLoad->setImportedTracksHandler(
            [analysis](const QVector<int64_t>& ids) { analysis->queueIfAutoAnalysis(ids); });
    }
    feedDrives();

    if (m_zoneOut) {
        m_zoneOutActiveProperty = m_stateMap->getProperty("/Client/Librarian/ZoneOut/Active");
        m_zoneOutActiveProperty->addObserver(this);
    }
}

void BrellixClient::feedDrives()
{
    StateMap* map = m_stateMap.get();
    if (Configuration::isRV14(map) || Configuration::isZidedaZiz(map) ||
        Configuration::isPlayerOrConsole(map)) {
        if (m_hotPlugger->privatePart()->startUDisks()) {
            // The unit mounts FAT32 and exFAT drives only; the drives present now are added.
            m_hotPlugger->setSupportedFileSystems(zulDeviceHotPlugger::FAT32 |
                                                  zulDeviceHotPlugger::ExFat);
            m_hotPlugger->privatePart()->addPresentDevices();
            return;
        }
    }
    // Without UDisks, under a data root (a desktop), the folders under the unit's "/media" other
    // than the internal storage are the drives, whatever file system holds them.
    if (!platform::PlatformPaths::root().isEmpty())
        m_hotPlugger->privatePart()->useDriveFolders(
            platform::PlatformPaths::map(QStringLiteral("/media")),
            {QStringLiteral("wm55-internal")});
}

zul::refptr<Property> BrellixClient::hostProperty(const char* path)
{
    return zul::refptr<Property>(m_stateMap->getProperty(path));
}

void BrellixClient::createOutputLists()
{
    const QStringList names = outputPairNames(m_host ? m_host->outputChannelCount() : -1);
    m_masterOutput = createProperty("MasterOutput", State::makeStringList(0, 0, names, true),
                                    Observe | Persistent);
    m_cueOutput =
        createProperty("CueOutput", State::makeStringList(0, 0, names, true), Observe | Persistent);
}

void BrellixClient::initFiles()
{
    // Every suffix that a reader of the file formats table decodes, as ".suffix", in table order.
    QStringList suffixes;
    for (const zulFileFormats::Format& format : zulFileFormats::formats()) {
        for (const std::string& extension : format.extensions) {
            const QString suffix = QLatin1Char('.') + QString::fromStdString(extension);
            if (!suffixes.contains(suffix))
                suffixes << suffix;
        }
    }
    m_supportedFileTypes =
        createProperty("SupportedFileTypes", State::makeStringList(0, 0, suffixes, true), 0);
    m_enablePageCacheStatistics =
        createProperty("EnablePageCacheStatistics",
                       State::makeTwoState(false, false, "OFF", "ON", true), Persistent);
    m_pageCacheStatistics = createProperty("PageCacheStatistics", State::createEmptyString(), 0);
}

void BrellixClient::initDidiro()
{
    BrellixDidiroBuilder::Inputs inputs;
    inputs.stateMap = m_stateMap.get();
    inputs.timer = m_timer.get();
    inputs.locationControl = m_locationControl.get();
    inputs.sampleRates = m_sampleRates.get();
    inputs.upSampleRates = m_upSampleRates.get();
    inputs.bufferSizes = m_bufferSizes.get();
    inputs.audioInfo = m_audioInfo;
    inputs.trackDataFactory = m_trackDataFactory;
    inputs.librarianController = m_librarianController.get();
    inputs.network = network();
    if (!m_trackDataFactory)
        qCWarning(lcBrellix) << "No track data factory: the decks cannot load tracks";
    BrellixDidiroBuilder::Result result = BrellixDidiroBuilder::build(inputs);
    m_didiro = result.didiro;
    m_audioDidiro.store(m_didiro.get(), std::memory_order_release);
    // The audio callback pings the "Audio" probe; without a device host there is no callback, and
    // the probe would be reported frozen forever.
    if (m_host)
        m_audioProbe = result.audioProbe;
}

void BrellixClient::initControllers()
{
    // The unit's own controllers: firmware-update mode, firmware versions and serial numbers.
    if (auto* adapter = dynamic_cast<DeviceHostAdapter*>(m_host)) {
        StateMap* map = m_stateMap.get();
        const QDir firmware = locationDirectory(map, QStringLiteral("FirmwarePath"));
        m_midiDeviceControl = zul::make_ref<MidiDeviceControl>(
            this, map, zul::refptr<zulHost>(adapter->host()),
            firmware.path() == QLatin1String(".") ? QString() : firmware.absolutePath(),
            Configuration::deviceSerialTemplateArgument(map),
            [map] { requestQuit(map, QuitReasons::UpdateFirmware); });
    }
    initAssignments();
}

void BrellixClient::initAssignments()
{
    auto* adapter = dynamic_cast<DeviceHostAdapter*>(m_host);
    zulHost* host = adapter ? adapter->host() : nullptr;
    if (!host || !host->deviceIdentifier())
        return;
    zulAssignments::registerAssignmentTypes();
    StateMap* map = m_stateMap.get();
    const auto locationText = [map](const char* name) {
        const QDir dir = locationDirectory(map, QString::fromLatin1(name));
        return dir.path() == QLatin1String(".") ? QString() : dir.path();
    };
    // Preset scripts of this configuration; players and consoles keep no scripts of the user.
    std::vector<std::string> presets{(locationText("AssignmentPath")
                                      + QStringLiteral("/PresetAssignmentFiles/")
                                      + Configuration::name(map))
                                         .toStdString()};
    std::string user = locationText("UserAssignmentPath").toStdString();
    if (Configuration::isPlayerOrConsole(map))
        user.clear();
    // Scripts quit with the program's own reasons and quit request.
    zulAssignments::Midi::ScriptRoot::setQuitHandler(
        {[] { return static_cast<int>(currentQuitReason()); },
         [map](int reason, bool force) {
             const auto r = static_cast<QuitReasons::Reason>(reason);
             if (!force) {
                 if (requestQuit(map, r))
                     return;
             } else if (r != currentQuitReason()) {
                 setCurrentQuitReason(r);
                 quitStarted();
             }
             QCoreApplication::quit();
         }});
    zulDeviceIdentifier* identifier = host->deviceIdentifier();
    m_assignments = zul::make_ref<zulAssignments::Controller>(
        [identifier] { return identifier->lastIdentification(); }, host->deviceManager().get(),
        presets, user, this, "Assignments", map);
}

// ---- Audio thread ------------------------------------------------------------------------------

namespace {

// Packing of BrellixClient::OutputSelection into one word: index + 1 (0 = no pair) in 24 bits
// each, the zone-out state in bit 48.
constexpr quint64 kIndexMask = 0xFFFFFF;
constexpr int kCueShift = 24;
constexpr quint64 kZoneActiveBit = quint64(1) << 48;

quint64 packIndex(int index)
{
    if (index < 0)
        return 0;
    return std::min<quint64>(quint64(index) + 1, kIndexMask);
}

int unpackIndex(quint64 bits)
{
    return int(bits & kIndexMask) - 1;
}

} // namespace

void BrellixClient::publishOutputSelection()
{
    const quint64 word = packIndex(m_masterOutputIndex) |
                         (packIndex(m_cueOutputIndex) << kCueShift) |
                         (m_zoneOutActive ? kZoneActiveBit : 0);
    m_outputSelection.store(word, std::memory_order_release);
}

BrellixClient::OutputSelection BrellixClient::outputSelection() const
{
    const quint64 word = m_outputSelection.load(std::memory_order_acquire);
    OutputSelection selection;
    selection.master = unpackIndex(word);
    selection.cue = unpackIndex(word >> kCueShift);
    selection.zoneActive = (word & kZoneActiveBit) != 0;
    return selection;
}

void BrellixClient::process(int inputCount, float* const* inputs, int outputCount,
                            float* const* outputs, unsigned int frames)
{
    if (m_audioProbe)
        m_audioProbe->ping();
    if (BrellixTimer* timer = m_timer.get())
        timer->setStreamTime(m_host ? double(m_host->blockTime()) : 0.0);

    // Every pointer array lives on this stack frame: nothing here allocates.
    const int pairs = std::clamp(m_numberOfDecks, 0, kMaxChannelPairs);
    float* channelOuts[2 * kMaxChannelPairs] = {};
    float* spare[2 * kMaxChannelPairs] = {};
    float* input[2] = {nullptr, nullptr};
    const bool hasInputs = inputs && inputCount > 0;
    const bool hasOutputs = outputs && outputCount > 0;
    if (hasInputs && m_recorderWithoutInternalMixer) {
        input[0] = inputs[0];
        input[1] = inputCount == 1 ? inputs[0] : inputs[1];
    }
    const int blockFrames =
        int(std::min<unsigned int>(frames, unsigned(std::numeric_limits<int>::max())));
    BrellixDidiro* didiro = m_audioDidiro.load(std::memory_order_acquire);

    try {
        if (!hasOutputs) {
            if (hasInputs && didiro)
                didiro->process(nullptr, nullptr, nullptr, nullptr, input, spare, spare,
                                blockFrames);
        } else if (didiro) {
            const OutputSelection selection = outputSelection();
            const int outputPairs = outputCount / 2;
            // The pair at a selection: a mono device's one output on both sides; an index past the
            // device's pairs wraps round; no selection (below 0) gives no pair.
            auto pairAt = [&](int index, float** pair) {
                pair[0] = pair[1] = nullptr;
                if (index < 0)
                    return;
                if (outputCount == 1) {
                    pair[0] = pair[1] = outputs[0];
                    return;
                }
                const int k = index % outputPairs;
                pair[0] = outputs[2 * k];
                pair[1] = outputs[2 * k + 1];
            };
            float* mainOut[2];
            pairAt(selection.master, mainOut);
            const int copied = std::min(outputCount, 2 * pairs);
            for (int i = 0; i < copied; ++i)
                channelOuts[i] = outputs[i];
            float* cueOut[2] = {nullptr, nullptr};
            if (m_cueChannel)
                pairAt(selection.cue, cueOut);
            float* zoneOut[2] = {nullptr, nullptr};
            if (m_zoneOut) {
                if (copied < 7) {
                    zoneOut[0] = mainOut[0];
                    zoneOut[1] = mainOut[1];
                } else {
                    zoneOut[0] = channelOuts[6];
                    zoneOut[1] = channelOuts[7];
                    // While the zone output plays, its outputs belong to it alone.
                    if (selection.zoneActive)
                        channelOuts[6] = channelOuts[7] = nullptr;
                }
            }
            didiro->process(mainOut, channelOuts, cueOut, zoneOut, input, spare, spare,
                            blockFrames);
        }
    } catch (...) {
        // An exception must not unwind into the device host's callback; the idle tick reports it.
        m_failedPeriods.fetch_add(1, std::memory_order_relaxed);
    }
    m_processedPeriods.fetch_add(1, std::memory_order_relaxed);
    m_audioStarted.store(true, std::memory_order_relaxed);
}

bool BrellixClient::setSampleRate(int rate)
{
    m_audioInfo->sampleRate = static_cast<uint32_t>(rate);
    BrellixDidiro* didiro = m_audioDidiro.load(std::memory_order_acquire);
    if (!didiro)
        return false;
    didiro->setAudioInfo(*m_audioInfo);
    return true;
}

// ---- Change handler
// ------------------------------------------------------------------------------

void BrellixClient::stateChanged(Property* property)
{
    if (!property)
        return;
    if (property == m_audioDevices.get()) {
        onAudioDevicesChanged(property);
    } else if (property == m_masterOutput.get()) {
        m_masterOutputIndex = selectedIndex(m_masterOutput);
        publishOutputSelection();
    } else if (property == m_cueOutput.get()) {
        m_cueOutputIndex = selectedIndex(m_cueOutput);
        publishOutputSelection();
    } else if (property == m_sampleRates.get()) {
        if (m_didiro)
            m_audioInfo->sampleRate = sampleRateFromText(selectedText(m_sampleRates));
    } else if (m_zoneOutActiveProperty && property == m_zoneOutActiveProperty.get()) {
        m_zoneOutActive = twoStateValue(m_zoneOutActiveProperty);
        publishOutputSelection();
    }
}

void BrellixClient::onAudioDevicesChanged(Property* property)
{
    zul::refptr<Property> devices(property);
    const QString text = selectedText(devices);
    if (text == m_audioDeviceText)
        return;
    m_audioDeviceText = text;
    const int channels = m_host ? m_host->outputChannelCount() : -1;
    if (channels < 0 || !m_masterOutput || !m_cueOutput)
        return;
    const int pairs = channels / 2;
    const QStringList names = outputPairNames(channels);
    int master = names.indexOf(selectedText(m_masterOutput));
    if (master < 0)
        master = 0;
    int cue = names.indexOf(selectedText(m_cueOutput));
    if (pairs > 0 && m_cueChannel)
        cue = 1 % pairs;
    m_masterOutput->setState(State::makeStringList(master, master, names, true));
    m_cueOutput->setState(State::makeStringList(cue, cue, names, true));
}

// ---- Idle work
// -----------------------------------------------------------------------------------

void BrellixClient::idle()
{
    reportAudioProgress();
    ++m_idleCount;
    if (m_idleCount <= kIdleCallsPerPass)
        return;
    m_idleCount = 0;
    updatePageCacheStatistics();
    updateMemoryMetrics();
}

void BrellixClient::reportAudioProgress()
{
    if (!m_renderReported && m_didiro && m_didiro->processingStarted()) {
        m_renderReported = true;
        qCInfo(lcBrellix) << "The didiro renders the audio blocks";
    }
    if (!m_failureReported && m_failedPeriods.load(std::memory_order_relaxed) > 0) {
        m_failureReported = true;
        qCCritical(lcBrellix)
            << "The didiro failed to process an audio block; the block was dropped";
    }
}

void BrellixClient::updatePageCacheStatistics()
{
    // The figures come from the network file system's page cache; without one (file sharing not
    // built or disabled) the statistics text stays empty.
}

int BrellixClient::memoryUsedFromStatus(const QByteArray& status)
{
    static const QRegularExpression vmSize(QStringLiteral("VmSize:\\s*([0-9]*)\\s*([a-zA-Z]*)"));
    QTextStream in(status);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (!line.startsWith(QLatin1String("VmSize:")))
            continue;
        const QRegularExpressionMatch match = vmSize.match(line);
        if (!match.hasMatch() || match.capturedStart() != 0)
            continue;
        if (match.captured(2) != QLatin1String("kB"))
            return 0;
        // 64-bit: a process with a large address space (sanitizers reserve terabytes) would not
        // fit.
        const qint64 kilobytes = match.captured(1).toLongLong();
        const qint64 megabytes = (kilobytes + 512) / 1024;
        return static_cast<int>(std::min<qint64>(megabytes, std::numeric_limits<int>::max()));
    }
    return 0;
}

void BrellixClient::updateMemoryMetrics()
{
    int used = 0;
    // The process's own status: a real kernel file, never under the data root.
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        used = memoryUsedFromStatus(status.readAll());
    applyMemoryFigure(used);
}

bool BrellixClient::applyMemoryFigure(int used)
{
    setInteger(m_memoryUsed, used);
    if (integerValue(m_memoryPeak) >= used)
        return false;
    setInteger(m_memoryPeak, used);
    if (used <= m_memoryThreshold)
        return false;
    qWarning() << "void BrellixClient::updateMemoryMetrics()"
               << "MEMORY WARNING: Memory exceeded a Threshold; Current:" << used << "MB";
    m_memoryThreshold += 100;
    return true;
}

// ---- Drive slots
// ---------------------------------------------------------------------------------

int BrellixClient::deviceTypeForId(const QString& id) const
{
    const std::vector<DriveSlot> table = readDriveSlots(m_stateMap.get());
    const DriveSlot* slot = slotForId(table, id);
    return slot ? slot->type : 0;
}

QString BrellixClient::labelForId(const QString& id) const
{
    const std::vector<DriveSlot> table = readDriveSlots(m_stateMap.get());
    const DriveSlot* slot = slotForId(table, id);
    return slot ? slot->label : QString();
}

// ---- Helpers -----------------------------------------------------------------------------------

zul::refptr<zulAudioDevice> BrellixClient::currentAudioDevice() const
{
    return m_host ? m_host->currentAudioDevice() : zul::refptr<zulAudioDevice>();
}

QStringList BrellixClient::outputPairNames(int channels)
{
    QStringList names;
    if (channels < 0)
        return names;
    const int pairs = channels / 2;
    if (pairs >= 1) {
        for (int k = 1; k <= pairs; ++k)
            names << QStringLiteral("Audio Output %1/%2").arg(2 * k - 1).arg(2 * k);
    } else if (channels == 1) {
        names << QStringLiteral("Audio Output 1");
    } else {
        names << QStringLiteral("No Output channels available");
    }
    return names;
}

QString BrellixClient::dateFormatFor(const QString& format)
{
    const int day = format.indexOf(QLatin1Char('d'));
    const int month = format.indexOf(QLatin1Char('M'));
    if (day < 0 || month < 0 || day < month)
        return QStringLiteral("%d/%m/%Y");
    return QStringLiteral("%m/%d/%Y");
}

uint32_t BrellixClient::sampleRateFromText(const QString& text)
{
    const uint32_t rate = text.trimmed().toUInt();
    return rate == 0 ? kFallbackSampleRate : rate;
}

// ---- Destruction
// -----------------------------------------------------------------------------------

bool BrellixClient::saveState()
{
    if (!m_stateMap || !m_locationControl)
        return false;
    const QString file = locationDirectory(m_stateMap.get(), QStringLiteral("StatePath"))
                             .filePath(QString::fromLatin1(kStateFileName));
    zul::refptr<StateSerializer> writer(new StateSerializer(m_stateMap, nullptr));
    if (writer->writeFile(file, QStringList{QStringLiteral("/Client/")}, applicationVersion()))
        return true;
    qCCritical(lcBrellix) << "Could not write the client state to" << file
                          << "- the client's settings of this session are lost";
    return false;
}

BrellixClient::~BrellixClient()
{
    // No change notification may reach the handler once the members start to go.
    if (m_zoneOutActiveProperty)
        m_zoneOutActiveProperty->removeObserver(this);
    if (m_audioDevices)
        m_audioDevices->removeObserver(this);
    if (m_bufferSizes)
        m_bufferSizes->removeObserver(this);
    if (m_sampleRates)
        m_sampleRates->removeObserver(this);

    // The controllers' ports close and their script threads end before anything they drive goes.
    if (m_assignments) {
        m_assignments->shutdownAll();
        m_assignments.reset();
    }

    // The state is written before anything is waited for: a worker that does not end must not
    // lose it.
    saveState();
    qCDebug(lcBrellix) << "Waiting for Thread Pools to clear ...";
    // Library tasks queued on the serial pool (track saves, history entries) run to the end before
    // the library goes; only the global pool's not yet started short queries are dropped.
    QThreadPool::globalInstance()->clear();
    const bool serialDone =
        zul::ShutdownWaits::waitForPool(*serialThreadPool(), "A library task of the serial pool");
    const bool globalDone = zul::ShutdownWaits::waitForPool(*QThreadPool::globalInstance(),
                                                            "A task of the thread pool");
    qCDebug(lcBrellix) << "Done.";
    if (!serialDone || !globalDone) {
        // A library task left running still uses the library: the library stays with it (the
        // program then ends without destroying it).
        (void)new std::shared_ptr<librarian::Librarian>(m_librarian);
    }

    m_importControllers.reset();
    m_librarianController.reset();
    m_librarian.reset();
    m_audioDidiro.store(nullptr, std::memory_order_release);
    m_didiro.reset();
    delete m_audioInfo;
    m_audioInfo = nullptr;
}
