#include "app/BrellixScriptRoot.h"

#include "app/BrellixGUI.h"
#include "app/CommandLineArgumentParser.h"
#include "didiro/Configuration.h"
#include "didiro/trackdata/ITrackDataFactory.h"
#include "devices/PowerStatusControl.h"
#include "statemap/qml/QObjColorProperty.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/tree/StateMap.h"
#include "statemap/tree/StateNode.h"
#include "statemap/tree/TranslatorFactory.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlEngine>

namespace {
const char* const kScriptedPath = "/GUI/Scripted";
} // namespace

BrellixScriptRoot::BrellixScriptRoot(StateMap* stateMap, BrellixGUI* mainWindow,
                                     ITrackDataFactory* trackDataFactory)
    : QObject(nullptr), m_stateMap(stateMap), m_mainWindow(mainWindow),
      m_trackDataFactory(trackDataFactory)
{}

BrellixScriptRoot::~BrellixScriptRoot()
{
    m_properties.clear();
    m_colorProperties.clear();
}

void BrellixScriptRoot::setLibrarianController(LibrarianController* controller)
{
    if (controller == m_librarianController)
        return;
    m_librarianController = controller;
    emit librarianControllerChanged();
}

void BrellixScriptRoot::setJobController(JobController* controller)
{
    if (controller == m_jobController)
        return;
    m_jobController = controller;
    emit jobControllerChanged();
}

void BrellixScriptRoot::setNetworkApplicationVersionObserver(
    NetworkApplicationVersionObserver* observer)
{
    if (observer == m_versionObserver)
        return;
    m_versionObserver = observer;
    emit networkApplicationVersionObserverChanged();
}

StateMap* BrellixScriptRoot::stateMap()
{
    // The map is always a StateMap; the weak reference holds its counted base.
    return dynamic_cast<StateMap*>(m_stateMap.get());
}

bool BrellixScriptRoot::createProperty(const QString& path, bool persistent, int type)
{
    StateMap* map = stateMap();
    if (!map)
        return false;
    if (path.contains(QLatin1Char('/'))) {
        qCWarning(lcBrellixGui) << QStringLiteral("The path %1 could not be created, all "
                                                  "properties have to start with /GUI/Scripted/!")
                                       .arg(path);
        return false;
    }
    const QString fullPath = QStringLiteral("%1/%2").arg(QLatin1String(kScriptedPath), path);
    Property* property = map->getProperty(fullPath.toStdString());
    if (property->getType() != -1) {
        qCWarning(lcBrellixGui) << QStringLiteral(
                                       "The path %1 could not be created because it already exists")
                                       .arg(fullPath);
        return false;
    }
    zul::refptr<TranslatorFactory> factory = map->translatorFactory();
    const State initial = factory ? factory->createDefaultState(type) : State();
    if (!initial.isValid()) {
        qCWarning(lcBrellixGui) << QStringLiteral("Couldn't create state of type %1 for path %2")
                                       .arg(type)
                                       .arg(fullPath);
        return false;
    }
    // The main window's "/GUI/Scripted" node owns the scripted properties.
    StateNode* scripted = m_mainWindow ? m_mainWindow->scriptedNode() : nullptr;
    if (!scripted)
        return false;
    m_mainWindow->withGuiState([&] {
        scripted->createProperty(path.toStdString(), initial,
                                 persistent ? int(StateNode::Persistent) : 0);
    });
    return true;
}

QObjProperty* BrellixScriptRoot::getProperty(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return nullptr;
    StateMap* map = stateMap();
    if (!map)
        return nullptr;
    Property* property = map->getProperty(path.toStdString());
    auto it = m_properties.constFind(property);
    if (it != m_properties.constEnd())
        return it.value().get();
    // Owned by the cache alone (never by QML's collector), so one path keeps one object.
    zul::refptr<QObjProperty> wrapper(new QObjProperty(zul::refptr<Property>(property), nullptr));
    QQmlEngine::setObjectOwnership(wrapper.get(), QQmlEngine::CppOwnership);
    m_properties.insert(property, wrapper);
    return wrapper.get();
}

QObjColorProperty* BrellixScriptRoot::getColorProperty(const QString& path)
{
    if (path.isEmpty())
        return nullptr;
    StateMap* map = stateMap();
    if (!map)
        return nullptr;
    Property* property = map->getProperty(path.toStdString());
    auto it = m_colorProperties.constFind(property);
    if (it != m_colorProperties.constEnd())
        return it.value().get();
    zul::refptr<QObjColorProperty> wrapper(
        new QObjColorProperty(zul::refptr<Property>(property), nullptr));
    QQmlEngine::setObjectOwnership(wrapper.get(), QQmlEngine::CppOwnership);
    m_colorProperties.insert(property, wrapper);
    return wrapper.get();
}

QString BrellixScriptRoot::version()
{
    return QCoreApplication::applicationVersion();
}

QString BrellixScriptRoot::applicationId()
{
    return QCoreApplication::instance()
               ? QCoreApplication::instance()->property("ApplicationID").toString()
               : QString();
}

QString BrellixScriptRoot::configurationName()
{
    return Configuration::name(stateMap());
}

bool BrellixScriptRoot::hasCommandLineArgument(const QString& argument)
{
    return CommandLineArgumentParser::isOptionSet(argument);
}

bool BrellixScriptRoot::contains(const QStringList& list, const QString& value)
{
    return !value.isEmpty() && list.contains(value, Qt::CaseSensitive);
}
