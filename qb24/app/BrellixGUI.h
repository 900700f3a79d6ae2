// BrellixGUI: the unit's one main window. A Qt Quick view that is at the same time the state node
// "GUI", so that all user-interface state lives under "/GUI/...". Builds the "/GUI" tree, the deck
// view nodes, its QML context objects and image providers, loads the skin's QML and shows the
// error page "qrc:/QmlError.qml" when the QML has serious errors. Also reacts to the quit
// property, full-screen switching and window closing, and saves the GUI state file when it goes.
// Idle (main) thread only; property observers may be called on other threads (see stateChanged).
#pragma once

#include "app/BrellixQuickView.h"
#include "app/EmbeddedShortcutFilter.h"
#include "devices/PowerStatusControl.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"
#include "statemap/tree/StateDeSerializerBase.h"
#include "statemap/tree/StateNode.h"

#include <QList>
#include <QPointF>
#include <QQmlError>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class BrellixDidiro;
class BrellixLocalization;
class BrellixScriptRoot;
class BrellixSkin;
class BrellixViews;
class Decks;
class JobController;
class LibrarianController;
class QQuickItem;
class StateMap;
class ZidedaZizModel;
namespace librarian {
class Librarian;
}
namespace zulNetworkExchange {
class HostModel;
class AbstractNetwork;
} // namespace zulNetworkExchange

class BrellixGUI : public BrellixQuickView, public StateNode
{
    Q_OBJECT
    Q_PROPERTY(QQuickItem* tooltipItem READ getTooltipItem NOTIFY tooltipItemChanged)

public:
    // Builds the window and the "/GUI" tree. librarianController, jobController,
    // versionObserver (the network version observer, which comes with the network services) and
    // didiro may be null (their subsystems plug in here); library may be
    // empty; network points at the application's network reference (which may hold null) or is
    // null itself.
    BrellixGUI(StateMap* stateMap, LibrarianController* librarianController,
               JobController* jobController, QObject* versionObserver, BrellixDidiro* didiro,
               std::shared_ptr<librarian::Librarian> library,
               zul::refptr<zulNetworkExchange::AbstractNetwork>* network);
    // Writes "BrellixGuiState.json", empties the view and releases the child nodes.
    ~BrellixGUI() override;

    // Writes the GUI's state file under the state path (its folder made when missing); false,
    // logged as an error, when it cannot be written.
    bool saveState();

    // Second set-up step after construction: keeps and observes "/Client/Quit"; on the ZidedaZiz
    // configuration also registers the player models with QML and publishes a new root model
    // (replacing any earlier one) as the context property "ZidedaZizModel". Returns true.
    bool setUpContextObjects();

    // Loads `url` into the view (a view that already shows something is reloaded 1 ms later
    // through reloadQml()); with `fatal` errors of the load are serious.
    void loadQml(const QUrl& url);
    // Collects QML messages: serious ones replace the UI with the error page, the others are
    // kept in "/GUI/QmlWarnings" in the access-all-areas mode.
    void onQmlError(const QList<QQmlError>& errors, bool fatal);

    // Runs `create` with the GUI state file attached to the state map, so that registered
    // properties it creates take their saved values (the file is attached only meanwhile).
    void withGuiState(const std::function<void()>& create);

    // The URL of the skin's entry file.
    QUrl mainQmlUrl() const;
    BrellixScriptRoot* scriptRoot() const { return m_scriptRoot.get(); }
    // The node "/GUI/Scripted" under which QML creates its own properties.
    RefcountedStateNode* scriptedNode() const { return m_scripted.get(); }
    BrellixSkin* skin() const { return m_skin.get(); }
    BrellixViews* views() const { return m_views.get(); }
    // The folder in which the script root's file dialogs open (setting "DialogFolder").
    QString dialogFolder() const { return m_dialogFolder; }
    void setDialogFolder(const QString& folder) { m_dialogFolder = folder; }
    PowerStatusControl* powerStatusControl() { return &m_powerStatusControl; }
    bool isAccessAllAreas() const { return m_accessAllAreas; }
    int numberOfDecks() const { return m_numberOfDecks; }
    // The scene graph's minimum interval between frames in ms that eco mode asks for (-1: the
    // default).
    int frameInterval() const { return m_frameInterval; }

    // ---- Property::Observer (through StateNode) -------------------------------------------------
    void stateChanged(Property* property) override;

    // The item below `item` under the scene point that shows a tooltip: the last visible child
    // (in child order) named "Tooltip" that contains the point, unless a descendant of an earlier
    // child matched first; children whose "ignoreChildTooltips" is true are skipped with their
    // descendants. Null when none.
    static QQuickItem* findTooltipItem(QQuickItem* item, const QPointF& scenePoint);

signals:
    void trackListForceActiveFocus();
    void tooltipItemChanged();
    void activeFocusAreaForceActiveFocus();
    void toggleFullScreen(bool fullScreen);

public slots:
    // The idle tick's share of the window: reads the power-supply state on the first call and on
    // every 40th call after it.
    void idle();
    // Loads the skin's main QML.
    void loadBrellixUI();
    QString qmlErrorString();
    QQuickItem* getTooltipItem();
    void setTooltipItem(QQuickItem* getTooltipItem);
    void updateTooltipUnderCursor();
    zulNetworkExchange::HostModel* getHostModel();
    // Empties the view, clears the component cache and loads the error page (access-all-areas
    // mode with errors pending) or the skin again.
    void reloadQml();
    void onQmlError(QList<QQmlError> errors);
    void onToggleFullScreen(bool fullScreen);
    void onIsFullScreenChanged();

protected:
    bool event(QEvent* event) override;
    // Ctrl+R reloads the skin in the access-all-areas mode, Ctrl+Shift+R clears the QML component
    // cache; keys the user interface left unaccepted that move the focus (Return, Enter, Home,
    // End, arrows) emit activeFocusAreaForceActiveFocus().
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    // With tooltips on and no button held, follows the tooltip item under the mouse.
    void mouseMoveEvent(QMouseEvent* event) override;
    void onWindowStateChanged(Qt::WindowState newState) override;

private:
    void createGuiProperties();
    void detachGuiState();
    void createDeckNodes();
    void installImageProviders();
    void readPowerStatus();
    // The track data of deck `index` (0 to 3) handed to the script root (idle thread).
    void passTrackData(int index);
    void saveGeometry();
    void saveWindowState();
    QString guiStateFilePath() const;
    zul::refptr<Property> createTwoState(const char* name, const char* offText, const char* onText,
                                         bool value, bool observe, bool persistent);

    QString m_dialogFolder;
    zul::refptr<Property> m_ecoMode;
    zul::refptr<BrellixLocalization> m_localization;
    zul::refptr<BrellixViews> m_views;
    zul::refptr<BrellixSkin> m_skin;
    zul::refptr<BrellixScriptRoot> m_scriptRoot;
    zul::refptr<Decks> m_decks;
    zul::refptr<Property> m_quit;
    zul::refptr<Property> m_showDeckAssignment;
    zul::refptr<Property> m_uiLoadingTime;
    zul::refptr<Property> m_fullScreenActive;
    zul::refptr<Property> m_learnMode;
    zul::refptr<Property> m_midiDevices;
    zul::refptr<Property> m_tooltipMode;
    zul::refptr<Property> m_forceTooltips;
    zul::refptr<Property> m_showTrackInfo;
    zul::refptr<Property> m_showPreferences;
    zul::refptr<Property> m_showAbout;
    zul::refptr<Property> m_showQuickPreferences;
    zul::refptr<Property> m_showDeviceView;
    zul::refptr<Property> m_showPrepareArea;
    zul::refptr<Property> m_showFilterBoxes;
    zul::refptr<Property> m_showWifiView;
    zul::refptr<Property> m_showWifiLogin;
    zul::refptr<Property> m_selectDatabaseSource;
    zul::refptr<Property> m_recordingView;
    zul::refptr<Property> m_showStreamingView;
    zul::refptr<Property> m_ejectDatabaseSource;
    zul::refptr<Property> m_askToLoadProfile;
    zul::refptr<Property> m_finishedLoadingProfile;
    zul::refptr<Property> m_devices;
    zul::refptr<Property> m_showBrowseView;
    zul::refptr<Property> m_showGigTimer;
    zul::refptr<Property> m_loopRegionDragMode;
    zul::refptr<Property> m_showFirmwareUpdateAvailable;
    zul::refptr<Property> m_qmlWarnings;
    zul::refptr<RefcountedStateNode> m_scripted;
    PowerStatusControl m_powerStatusControl;
    zul::refptr<BrellixDidiro> m_didiro;
    std::vector<zul::refptr<Property>> m_trackDataProperties;
    std::shared_ptr<librarian::Librarian> m_library;
    zul::refptr<zulNetworkExchange::HostModel> m_hostModel;
    LibrarianController* m_librarianController = nullptr;
    QString m_qmlErrorString;
    bool m_accessAllAreas = false;
    bool m_tooltipsEnabled = false;
    QQuickItem* m_tooltipItem = nullptr;
    bool m_ecoModeOption = false;
    int m_numberOfDecks = 0;
    EmbeddedShortcutFilter m_shortcutFilter;
    int m_idleCalls = 0;
    int m_frameInterval = -1;
    // The page a load asked for while another was shown; the next reload loads it.
    QUrl m_pendingUrl;
    zul::refptr<StateDeSerializerBase> m_guiState;
    // The player models' root (ZidedaZiz configuration only); goes after the view is emptied.
    std::unique_ptr<ZidedaZizModel> m_zidedaZizModel;
};

Q_DECLARE_OPAQUE_POINTER(zulNetworkExchange::HostModel*)
