// BrellixScriptRoot: the object through which the QML user interface reaches the program (root-
// context property "Brellix"): properties of the property tree by path (one cached wrapper per
// property), scripted properties under "/GUI/Scripted", build and configuration questions, debug
// values, the dump of the tree, the QML object of the selected MIDI controller device, and the
// objects the main window hands over (library and job controllers, recording view, power status,
// the decks' track data). Its services (file dialogs writing into properties, file access by URL,
// the shell command, window placement, the quit protocol) are those of a QML root object: they
// report failures by an error text, false or null and a log line, and throw nothing into QML.
// Every slot and setter runs on the idle (GUI) thread. The observer callback of the MIDI device
// list may run on any thread: a change made elsewhere is handed to the idle thread, where the
// device objects are rebuilt, so QML only ever sees them change on its own thread.
#pragma once

#include "devices/PowerStatusControl.h"
#include "app/QmlMidiDeviceObject.h"
#include "app/QuitReasons.h"
#include "didiro/mixer/RecordingViewStateController.h"
#include "didiro/trackdata/ITrackData.h"
#include "library/jobs/JobController.h"
#include "library/LibrarianController.h"
#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/Property.h"

#include <QFont>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPixmap>
#include <QPoint>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

class BrellixGUI;
class BrellixWindowHandler;
class ITrackDataFactory;
class QAbstractItemModel;
class QFontMetrics;
class QObjColorProperty;
class QObjProperty;
class QWindow;
class StateMap;

class BrellixScriptRoot : public QObject, public Property::Observer, public zul::refcounted
{
    Q_OBJECT
    Q_PROPERTY(QmlMidiDeviceObject* qmlMidiDeviceObject READ qmlMidiDeviceObject NOTIFY
                   qmlMidiDeviceObjectChanged)
    Q_PROPERTY(QString toolTip READ toolTip WRITE setToolTip NOTIFY toolTipChanged)
    Q_PROPERTY(QPoint toolTipPos READ toolTipPos WRITE setToolTipPos NOTIFY toolTipChanged)
    Q_PROPERTY(ITrackData* trackDataDeck1 READ trackDataDeck1 NOTIFY trackDataDeck1Changed)
    Q_PROPERTY(ITrackData* trackDataDeck2 READ trackDataDeck2 NOTIFY trackDataDeck2Changed)
    Q_PROPERTY(ITrackData* trackDataDeck3 READ trackDataDeck3 NOTIFY trackDataDeck3Changed)
    Q_PROPERTY(ITrackData* trackDataDeck4 READ trackDataDeck4 NOTIFY trackDataDeck4Changed)
    Q_PROPERTY(LibrarianController* librarianController READ librarianController NOTIFY
                   librarianControllerChanged)
    Q_PROPERTY(JobController* jobController READ jobController NOTIFY jobControllerChanged)
    Q_PROPERTY(QObject* networkApplicationVersionObserver READ networkApplicationVersionObserver
                   NOTIFY networkApplicationVersionObserverChanged)
    Q_PROPERTY(RecordingViewStateController* recordingViewController READ recordingViewController
                   NOTIFY recordingViewControllerChanged)
    Q_PROPERTY(PowerStatusControl* powerStatusControl READ powerStatusControl NOTIFY
                   powerStatusControlChanged)
    Q_PROPERTY(bool bypassQuitFilter READ bypassQuitFilter WRITE setBypassQuitFilter NOTIFY
                   bypassQuitFilterChanged)
    Q_PROPERTY(bool syncManagerFeature READ getSyncManagerFeature NOTIFY syncManagerFeatureChanged)

public:
    // The folder dialogs, the open and save dialogs and the one-line text dialog of the services.
    // The toolkit's own dialogs unless a test (or a platform without widgets) installs others.
    class Dialogs
    {
    public:
        virtual ~Dialogs() = default;
        // Each answers the chosen path (empty when cancelled).
        virtual QString saveFileName(const QString& title, const QString& start,
                                     const QString& filter) = 0;
        virtual QString openFileName(const QString& title, const QString& start,
                                     const QString& filter) = 0;
        virtual QString existingDirectory(const QString& title, const QString& start) = 0;
        // True with the entered text when the dialog was accepted.
        virtual bool text(const QString& title, QString* text) = 0;
    };
    // The dialogs in force (never null); install(nullptr) restores the toolkit's.
    static Dialogs* dialogs();
    static void installDialogs(Dialogs* dialogs);

    // The longest a shell command of executeCommand may run; it is killed after that.
    static constexpr int kCommandTimeoutMs = 10000;
    // Most bytes of standard output executeCommand keeps.
    static constexpr qint64 kCommandOutputLimit = 16 * 1024 * 1024;
    // Most entries entryList returns (a listing stops there).
    static constexpr int kEntryListLimit = 100000;

    // Takes a weak reference to the map, keeps the window and the factory (may be null), observes
    // "/Client/Assignments/MidiDevices" and marks the quit protocol as having a script root (which
    // writes a reason set before, unless it is Poweroff).
    BrellixScriptRoot(StateMap* stateMap, BrellixGUI* mainWindow,
                      ITrackDataFactory* trackDataFactory);
    ~BrellixScriptRoot() override;

    // ---- Setters of the main window (not for QML)
    // ----------------------------------------------
    void setPowerStatusControl(PowerStatusControl* control) { m_powerStatusControl = control; }
    // Each keeps a weak reference and emits its change signal when the object differs from the
    // one referenced now (a referenced object that died counts as null).
    void setLibrarianController(LibrarianController* controller);
    void setJobController(JobController* controller);
    void setNetworkApplicationVersionObserver(QObject* observer);
    // Keeps the controller (replacing any earlier one) and emits recordingViewControllerChanged.
    void setRecordingViewController(RecordingViewStateController* controller);
    // Each retains the new data, releases the old and always emits the deck's change signal.
    void setTrackDataDeck1(ITrackData* trackData) { setTrackData(0, trackData); }
    void setTrackDataDeck2(ITrackData* trackData) { setTrackData(1, trackData); }
    void setTrackDataDeck3(ITrackData* trackData) { setTrackData(2, trackData); }
    void setTrackDataDeck4(ITrackData* trackData) { setTrackData(3, trackData); }
    // deck: 0 to 3; other numbers are ignored.
    void setTrackData(int deck, ITrackData* trackData);
    // The time limit of executeCommand (kCommandTimeoutMs unless changed).
    void setCommandTimeout(int milliseconds) { m_commandTimeoutMs = milliseconds; }

    // ---- Property getters
    // ---------------------------------------------------------------------------
    QmlMidiDeviceObject* qmlMidiDeviceObject() const;
    QString toolTip() const { return m_toolTip; }
    void setToolTip(const QString& toolTip);
    // The cursor's position in the main window's coordinates.
    QPoint toolTipPos() const;
    void setToolTipPos(const QPoint& point);
    ITrackData* trackDataDeck1() const { return trackData(0); }
    ITrackData* trackDataDeck2() const { return trackData(1); }
    ITrackData* trackDataDeck3() const { return trackData(2); }
    ITrackData* trackDataDeck4() const { return trackData(3); }
    ITrackData* trackData(int deck) const;
    LibrarianController* librarianController() const;
    JobController* jobController() const;
    QObject* networkApplicationVersionObserver() const { return m_versionObserver.data(); }
    RecordingViewStateController* recordingViewController() const
    {
        return m_recordingViewController.get();
    }
    PowerStatusControl* powerStatusControl() const { return m_powerStatusControl; }
    bool bypassQuitFilter() const { return m_bypassQuitFilter; }
    void setBypassQuitFilter(bool bypass);
    bool getSyncManagerFeature() const;
    // The selected MIDI device's name (empty when none).
    QString selectedMidiDevice() const { return m_selectedMidiDevice; }
    // The device names with a device object.
    QStringList midiDeviceNames() const { return m_midiDeviceObjects.keys(); }

    // ---- Property::Observer
    // -----------------------------------------------------------------------
    void stateChanged(Property* property) override;

    // The local path of a URL: "qrc" gives ":" and the decoded path, "vfs" gives "vfs:" and the
    // path, a local file its path, a URL without scheme its decoded path, anything else empty.
    static QString urlToLocalPath(const QUrl& url);
    // The shortening steps of abbreviate(): a text that does not fit loses, step by step, its extra
    // blanks, then its word gaps, then vowels from the end, and last one middle character.
    static QString abbreviate(const QString& str, int availableSpace, const QFontMetrics& metrics);

signals:
    void bypassQuitFilterChanged();
    void debugValueChanged();
    void toolTipChanged();
    void brellixReadyChanged();
    void trackDataDeck1Changed();
    void trackDataDeck2Changed();
    void trackDataDeck3Changed();
    void trackDataDeck4Changed();
    void librarianControllerChanged();
    void jobControllerChanged();
    void networkApplicationVersionObserverChanged();
    void recordingViewControllerChanged();
    void powerStatusControlChanged();
    void qmlMidiDeviceObjectChanged();
    void syncManagerFeatureChanged();

public slots:
    bool isBetaBuild() { return true; }
    bool isInternalBuild() { return false; }
    bool isQmlAutoTestingEnabled() { return false; }
    void raise();
    StateMap* stateMap();
    bool createProperty(const QString& path, bool persistent, int type);
    QObjProperty* getProperty(const QString& path);
    QObjColorProperty* getColorProperty(const QString& path);
    QString localMusicFolder();
    QString saveDialog(const QString& filter, const QString& defaultFolder,
                       const QString& defaultFileName, const QString& category);
    QString getSaveFileName(const QString& filter, const QString& folder);
    void setSaveFileName(const QString& propertyPath, const QString& filter, const QString& folder,
                         bool fileNameOnly);
    void setSaveFileName(const QString& propertyPath, const QString& filter, const QString& folder);
    bool setOpenFileName(const QString& propertyPath, const QString& filter, const QString& folder,
                         bool fileNameOnly);
    bool setOpenFileName(const QString& propertyPath, const QString& filter, const QString& folder);
    void textDialogToProperty(const QString& propertyPath, const QString& title);
    void setExistingDirectory(const QString& propertyPath, bool modal, bool hasParent,
                              QObject* parent);
    QString version();
    QString applicationId();
    void setDebugValue(const QString& name, const QString& value);
    QString debugValue(const QString& name);
    QString abbreviate(const QString& str, int availableSpace, const QFont& font);
    void sleepFor(int msecs);
    QString getOperatingSystem() { return QStringLiteral("Linux"); }
    bool isReferenceBoard() { return true; }
    bool isZULDJ();
    bool isRV14();
    bool isZidedaZiz();
    bool isLT05();
    bool isLT09();
    bool isQB31();
    bool motorizedPlatters();
    bool masterlessSync();
    QString micAttenuation();
    QString configurationName();
    void fullscreenWindowOnScreen(QWindow* window, int location, int visibility);
    void showOnScreenKeyboard() {}
    void hideOnScreenKeyboard() {}
    // The loop and drum-pattern renderers come with the waveform views; until then null, with a
    // warning.
    QObject* createTrackRenderer();
    QObject* createDrumPatternRenderer();
    void setGeometry(int width, int height);
    void debugPrintAllProperties();
    // The models of the controller assignments come with them; until then null, with a warning.
    QAbstractItemModel* getMidiDeviceControlModel(const QString& devicePath);
    QAbstractItemModel* getMidiAssignmentModel(const QString& devicePath);
    QAbstractItemModel* getStateMapModel(const QString& rootPath, int filter);
    bool urlExists(const QUrl& url);
    QStringList entryList(const QUrl& url, const QStringList& nameFilters, bool recursive);
    QString localFileFromUrl(const QUrl& url) { return urlToLocalPath(url); }
    QUrl urlFromLocalFile(const QString& localFile) { return QUrl::fromLocalFile(localFile); }
    QStringList removeFileTypesFromList(const QStringList& fileTypes, const QStringList& list);
    QString roundNumber(double number, int decimals);
    QString hostName();
    bool isDirectory(const QUrl& url);
    QString executeCommand(const QString& command);
    void shutdownOS() {}
    int getKeyIndex(const QString& key);
    uint getHardwareCheckRegisterValue();
    QuitReasons::Reason quitReason();
    void quit(QuitReasons::Reason reason, bool force);
    void quit(QuitReasons::Reason reason);
    void quit();
    void quitStarted();
    void quitCancelled();
    void crash();
    void freeze();
    bool contains(const QStringList& list, const QString& value);
    void writeToFile(const QString& filename, const QString& content);
    bool hasCommandLineArgument(const QString& argument);

protected slots:
    bool setFileName(const QString& result, bool fileNameOnly);
    bool setFileName(const QString& result);
    QString getTextFromFile(const QUrl& url);
    QString writeTextToFile(const QUrl& url, const QString& text, bool append);
    QString writeTextToFile(const QUrl& url, const QString& text);
    QString removeFile(const QUrl& url);
    QPixmap getScreenShot();
    void revealPathInFileManager(const QString& path) { Q_UNUSED(path) }
    QString resolvePath(const QString& path);

private:
    // The wrapper of the property at path from `cache`, made on first request.
    template <class Wrapper>
    Wrapper* cachedWrapper(QHash<Property*, zul::refptr<Wrapper>>& cache, const QString& path);
    // Rebuilds the device objects from the device-list property (idle thread).
    void rebuildMidiDeviceObjects();
    // Stores `value` into the property at path as a dialog answer; false when it holds neither a
    // string nor nothing.
    bool storeText(const QString& path, const QString& value);
    void rememberDialogFolder(const QString& folder);
    QString dialogFolder() const;
    bool configurationIs(const char* name);
    void entryListInto(const QString& folder, const QStringList& nameFilters, bool recursive,
                       QSet<QString>& visited, QStringList& out);

    QMap<QString, QString> m_debugValues;
    zul::weakptr<zul::refcounted> m_stateMap;
    // The same map as a StateMap; used only while the weak reference says it lives.
    StateMap* m_stateMapObject;
    QString m_toolTip;
    BrellixGUI* m_mainWindow;
    QPoint m_lastToolTipPos;
    QString m_pendingPropertyPath;
    BrellixWindowHandler* m_windowHandler = nullptr;
    bool m_bypassQuitFilter = false;
    QHash<Property*, zul::refptr<QObjColorProperty>> m_colorProperties;
    QHash<Property*, zul::refptr<QObjProperty>> m_properties;
    bool m_pendingSaveMode = false;
    bool m_pendingDirectoryMode = false;
    QString m_pendingFilter;
    zul::refptr<ITrackData> m_trackData[4];
    zul::refptr<ITrackDataFactory> m_trackDataFactory;
    QPointer<LibrarianController> m_librarianController;
    QPointer<JobController> m_jobController;
    QPointer<QObject> m_versionObserver;
    zul::refptr<RecordingViewStateController> m_recordingViewController;
    PowerStatusControl* m_powerStatusControl = nullptr;
    zul::refptr<Property> m_midiDevices;
    QString m_selectedMidiDevice;
    QMap<QString, zul::refptr<QmlMidiDeviceObject>> m_midiDeviceObjects;
    int m_commandTimeoutMs = kCommandTimeoutMs;
};
