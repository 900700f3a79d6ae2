// BrellixApp: the application object. setUp() builds the whole player in a fixed order on the
// main thread behind the start-up progress sink (state map, device configuration, job controller,
// paths, host, client, didiro, main window), starts the 40 ms idle tick and the freeze checker;
// the destructor releases the parts in a fixed order. The idle tick, the network slot and the
// destructor run on the main thread, which is the idle thread of the program.
#pragma once

#include "app/AppPaths.h"
#include "statemap/base/refptr.h"

#include <QObject>
#include <QTimer>

#include <memory>

class BrellixClient;
class BrellixGUI;
class BrellixStateMap;
class DebugController;
class HostInterface;
class IProgressInterface;
class JobController;
class MixerSimulator;
class Property;
namespace zulFreezeDetector {
class Probe;
}
namespace zulDiscoverer {
class Discoverer;
}
namespace zulNetworkExchange {
class AbstractNetwork;
}

class BrellixApp : public QObject
{
    Q_OBJECT

public:
    // Environment variable naming a quit reason ("Reboot", "TestApp" ...): when set, the first
    // idle tick after start-up requests the quit with that reason, as the user interface would.
    // Lets scripts and tests run the player through start-up and an orderly quit unattended.
    static constexpr const char* kQuitAfterStartVariable = "QB24_QUIT_AFTER_START";

    BrellixApp();
    ~BrellixApp() override;

    // Creates the freeze probes of the main thread (and, with "freezeCheckThreadPools", of the
    // serial and global thread pools).
    void createProbes();
    // The set-up sequence; once.
    void setUp();

    BrellixStateMap* stateMap() const { return m_stateMap.get(); }
    DebugController* debugController() const { return m_debugController.get(); }
    // The device configuration file: ":/Configuration.txt", or with option "configuration" the
    // file "<program folder>/Configurations/<name>.txt" (a value with a "/" is the file's path).
    static QString deviceConfigurationFile();
    BrellixClient* client() const { return m_client.get(); }
    BrellixGUI* gui() const { return m_gui.get(); }
    bool isSetUpComplete() const { return m_setUpComplete; }
    QTimer* idleTimer() { return &m_idleTimer; }
    const AppPathTable& pathTable() const { return m_pathTable; }
    // Number of idle ticks run so far.
    quint64 idleTicks() const { return m_idleTicks; }

public slots:
    // The 40 ms idle tick.
    void idle();
    // Mirrors the network's directory-socket count into "/Network/NumberOfDirectorySockets".
    void onNumberOfDirectorySocketsChanged(int numberOfDirectorySockets);

private:
    // Asks the didiro to write its state file ("/Didiro/SaveState").
    void saveDidiroState();
    // Writes the state files of the didiro, the GUI and the client.
    void saveStateFiles();

    void report(const char* text, float value);
    // B5: unit discovery and the network exchange with the services this unit offers.
    void setUpNetwork();
    // B8: the network figures in the state map, and the exchange and discovery started.
    void startNetwork();
    void setUpMixerSimulator();
    void startFreezeChecker();
    void quitAfterStartIfAsked();

    zul::refptr<HostInterface> m_host;
    zul::refptr<BrellixClient> m_client;
    zul::refptr<BrellixGUI> m_gui;
    QTimer m_idleTimer;
    zul::refptr<Property> m_numberOfDirectorySocketsProperty;
    zul::refptr<Property> m_networkIdProperty;
    bool m_setUpComplete = false;
    IProgressInterface* m_progress = nullptr;
    zul::refptr<BrellixStateMap> m_stateMap;
    zul::refptr<zulDiscoverer::Discoverer> m_discoverer;
    zul::refptr<zulNetworkExchange::AbstractNetwork> m_network;
    zul::refptr<JobController> m_jobController;
    zul::refptr<DebugController> m_debugController;
    zul::refptr<MixerSimulator> m_mixerSimulator;
    std::shared_ptr<zulFreezeDetector::Probe> m_mainProbe;
    std::shared_ptr<zulFreezeDetector::Probe> m_asyncSingleProbe;
    std::shared_ptr<zulFreezeDetector::Probe> m_mainThreadPoolProbe;
    AppPathTable m_pathTable;
    quint64 m_idleTicks = 0;
};
