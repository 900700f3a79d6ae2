// BrellixScriptRoot: the object through which the QML user interface reaches the program (root-
// context property "Brellix"): properties of the property tree by path (one cached wrapper per
// property), scripted properties under "/GUI/Scripted", build and configuration questions, and
// the objects the main window hands over for QML. The services of file dialogs, commands, window
// placement and quit reasons are added by the script-root services work. Idle (GUI) thread.
#pragma once

#include "statemap/base/refcounted.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/Property.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

class BrellixGUI;
class ITrackDataFactory;
class JobController;
class LibrarianController;
class NetworkApplicationVersionObserver;
class PowerStatusControl;
class QObjColorProperty;
class QObjProperty;
class StateMap;

class BrellixScriptRoot : public QObject, public Property::Observer, public zul::refcounted
{
    Q_OBJECT
    Q_PROPERTY(PowerStatusControl* powerStatusControl READ powerStatusControl NOTIFY
                   powerStatusControlChanged)

public:
    BrellixScriptRoot(StateMap* stateMap, BrellixGUI* mainWindow,
                      ITrackDataFactory* trackDataFactory);
    ~BrellixScriptRoot() override;

    // Setters of the main window (not for QML).
    void setPowerStatusControl(PowerStatusControl* control) { m_powerStatusControl = control; }
    void setLibrarianController(LibrarianController* controller);
    void setJobController(JobController* controller);
    void setNetworkApplicationVersionObserver(NetworkApplicationVersionObserver* observer);
    PowerStatusControl* powerStatusControl() const { return m_powerStatusControl; }
    LibrarianController* librarianController() const { return m_librarianController; }
    JobController* jobController() const { return m_jobController; }
    NetworkApplicationVersionObserver* networkApplicationVersionObserver() const
    {
        return m_versionObserver;
    }

signals:
    void librarianControllerChanged();
    void jobControllerChanged();
    void networkApplicationVersionObserverChanged();
    void powerStatusControlChanged();

public slots:
    bool isBetaBuild() { return true; }
    bool isInternalBuild() { return false; }
    bool isQmlAutoTestingEnabled() { return false; }
    // The state map; null when it is gone.
    StateMap* stateMap();
    // Creates "/GUI/Scripted/<path>" with the initial state of translator `type` (registered when
    // persistent); false, with a warning, when path holds "/", the property exists or the type has
    // no initial state.
    bool createProperty(const QString& path, bool persistent, int type);
    // The wrapper of the property at path (one object per property); null for an empty path or one
    // not beginning with "/".
    QObjProperty* getProperty(const QString& path);
    // The colour wrapper of the property at path; null for an empty path.
    QObjColorProperty* getColorProperty(const QString& path);
    QString version();
    QString applicationId();
    QString getOperatingSystem() { return QStringLiteral("Linux"); }
    QString configurationName();
    bool hasCommandLineArgument(const QString& argument);
    bool contains(const QStringList& list, const QString& value);

private:
    zul::weakptr<zul::refcounted> m_stateMap;
    BrellixGUI* m_mainWindow;
    zul::refptr<ITrackDataFactory> m_trackDataFactory;
    QHash<Property*, zul::refptr<QObjProperty>> m_properties;
    QHash<Property*, zul::refptr<QObjColorProperty>> m_colorProperties;
    PowerStatusControl* m_powerStatusControl = nullptr;
    LibrarianController* m_librarianController = nullptr;
    JobController* m_jobController = nullptr;
    NetworkApplicationVersionObserver* m_versionObserver = nullptr;
};
