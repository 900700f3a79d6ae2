#include "didiro/LocationControl.h"

#include "didiro/Configuration.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "tables/LoggingCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStandardPaths>
#include <QVariant>

LocationControl::LocationControl(zul::INode* parent, StateMap* map)
    : RefcountedStateNode(parent, "Locations", map)
{}

LocationControl::~LocationControl() = default;

void LocationControl::setUserDataFolder(const QString& folder)
{
    m_userDataFolder = folder;
}

zul::refptr<Property> LocationControl::createLocation(const std::string& name, int flags)
{
    return createProperty(name, State::createEmptyString(), flags);
}

void LocationControl::setText(const zul::refptr<Property>& property, const QString& text)
{
    if (!property)
        return;
    if (zul::refptr<StringTranslator> string = property->translatorAs<StringTranslator>())
        string->setString(text);
}

QString LocationControl::text(const zul::refptr<Property>& property)
{
    if (!property)
        return QString();
    zul::refptr<StringTranslator> string = property->translatorAs<StringTranslator>();
    return string ? string->string() : QString();
}

void LocationControl::init(const QString& programFolder)
{
    m_programFolder = QDir::cleanPath(programFolder);
    const QDir base(m_programFolder);
    zul::refptr<StateMap> map = stateMap();
    const bool zuldj = Configuration::isZULDJ(map.get());

    auto userAssignment = createLocation("UserAssignmentPath");
    createLocation("DatabasePath");
    auto assignment = createLocation("AssignmentPath");
    createLocation("ConstantsPath");
    createProperty(
        "MusicPath",
        State::makeString(QStandardPaths::writableLocation(QStandardPaths::MusicLocation)),
        Persistent | Observe);
    createProperty("MusicFolderFound", State::makeTwoState(false, false, "No", "Yes", true),
                   Persistent | Observe | SecondAttribute);
    createLocation("VstHost32Executable", Persistent | Observe);
    createLocation("VstHost64Executable", Persistent | Observe);

    if (zuldj) {
        auto imported = createLocation("ImportedAudioPath");
        auto samplerSets = createLocation("SamplerSetsPath");
        auto sampleMetaData = createLocation("SampleMetaDataPath");
        auto renderedDrumLoops = createLocation("RenderedDrumLoopsPath");
        auto drumDecks = createLocation("DrumDecksPath");
        auto transitions = createLocation("TransitionsPath");
        auto effects = createLocation("EffectsPath");
        auto renderedLoops = createLocation("RenderedLoopsLocation");
        auto sessions = createLocation("SessionRecordingPath");
        auto riserPresets = createLocation("RiserPresetPath");
        setText(transitions, resolvePath(base, QStringLiteral("Transitions"), false));
        setText(userAssignment, resolvePath(base, QStringLiteral("UserAssignmentFiles"), true));
        setText(renderedDrumLoops, resolvePath(base, QStringLiteral("RenderedDrumLoops"), true));
        setText(drumDecks, resolvePath(base, QStringLiteral("DrumDecks"), true));
        setText(imported, resolvePath(base, QStringLiteral("ImportedAudio"), true));
        setText(samplerSets, resolvePath(base, QStringLiteral("SamplerSets"), true));
        setText(sampleMetaData, resolvePath(base, QStringLiteral("SampleMetaData"), true));
        if (text(effects).isEmpty())
            setText(effects, resolvePath(base, QStringLiteral("Effects"), true));
        if (text(renderedLoops).isEmpty())
            setText(renderedLoops, resolvePath(base, QStringLiteral("Loops"), true));
        if (text(sessions).isEmpty())
            setText(sessions, resolvePath(base, QStringLiteral("Sessions"), true));
        if (text(riserPresets).isEmpty())
            setText(riserPresets, resolvePath(base, QStringLiteral("RiserPresets"), false));
    }

    auto userProfiles = createLocation("UserProfilesLocation");
    auto firmware = createLocation("FirmwarePath");
    setText(firmware, resolvePath(base, QStringLiteral("Firmware"), false));
    setText(assignment, resolvePath(base, QStringLiteral("AssignmentFiles"), false));
    if (text(userProfiles).isEmpty())
        setText(userProfiles, resolvePath(base, QStringLiteral("UserProfiles"), true));
}

QString LocationControl::resolvePath(const QDir& base, const QString& name, bool create) const
{
    if (create) {
        QDir folder(m_userDataFolder);
        if (!name.isEmpty() && !folder.exists(name) && !folder.mkdir(name))
            qCritical("Could not create %s/%s!", folder.path().toUtf8().constData(),
                      name.toUtf8().constData());
        if (!name.isEmpty())
            folder.cd(name);
        return folder.path();
    }
    const QString plain = base.filePath(name);
    if (base.exists(name))
        return plain;
    // Development installations keep the additional files in the source tree above the build.
    QDir tree(base);
    for (int i = 0; i < 4; ++i)
        tree.cdUp();
    const QString userFileFolder =
        QCoreApplication::instance()
            ? QCoreApplication::instance()->property("UserFileFolder").toString()
            : QString();
    const QDir additional(QDir::cleanPath(
        tree.filePath(userFileFolder + QStringLiteral("/Apps/Brellix/AdditionalFiles"))));
    if (additional.exists() && additional.exists(name)) {
        const QString remapped = additional.filePath(name);
        qCInfo(lcBrellixLocation) << "Remapped:" << plain << "to" << remapped;
        return remapped;
    }
    return plain;
}

QDir locationDirectory(StateMap* map, const QString& name)
{
    if (!map)
        return QDir(QString());
    zul::refptr<Property> property = map->findProperty(("/Client/Locations/" + name).toStdString());
    zul::refptr<StringTranslator> string =
        property ? property->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
    return QDir(string ? string->string() : QString());
}
