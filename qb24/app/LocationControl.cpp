#include "app/LocationControl.h"

#include "statemap/tree/Property.h"
#include "statemap/tree/State.h"
#include "statemap/tree/StateMap.h"
#include "statemap/translators/StringTranslator.h"

#include <QDebug>
#include <QStandardPaths>

LocationControl::LocationControl(zul::INode* parent, StateMap* map)
    : RefcountedStateNode(parent, "Locations", map) {}

LocationControl::~LocationControl() = default;

void LocationControl::setUserDataFolder(const QString& folder) {
  m_userDataFolderGiven = folder;
  m_userDataFolder = folder;
}

zul::refptr<Property> LocationControl::createLocation(const std::string& name) {
  return createProperty(name, State::createEmptyString(), Persistent);
}

void LocationControl::setText(const zul::refptr<Property>& property, const QString& text) {
  if (!property)
    return;
  if (zul::refptr<StringTranslator> string = property->translatorAs<StringTranslator>())
    string->setString(text);
}

QString LocationControl::text(const zul::refptr<Property>& property) {
  if (!property)
    return QString();
  zul::refptr<StringTranslator> string = property->translatorAs<StringTranslator>();
  return string ? string->string() : QString();
}

void LocationControl::init(const QString& programFolder) {
  m_programFolder = programFolder;
  const QDir base(programFolder);

  m_userAssignmentPath = createLocation("UserAssignmentPath");
  m_databasePath = createLocation("DatabasePath");
  m_assignmentPath = createLocation("AssignmentPath");
  m_constantsPath = createLocation("ConstantsPath");
  m_musicPath = createProperty(
      "MusicPath",
      State::makeString(QStandardPaths::writableLocation(QStandardPaths::MusicLocation)),
      Persistent);

  m_userProfilesLocation = createLocation("UserProfilesLocation");
  m_firmwarePath = createLocation("FirmwarePath");
  setText(m_firmwarePath, resolvePath(base, QStringLiteral("Firmware"), false));
  setText(m_assignmentPath, resolvePath(base, QStringLiteral("AssignmentFiles"), false));
  if (text(m_userProfilesLocation).isEmpty())
    setText(m_userProfilesLocation, resolvePath(base, QStringLiteral("UserProfiles"), true));
}

QString LocationControl::resolvePath(const QDir& base, const QString& name, bool create) const {
  if (!create)
    return base.filePath(name);
  QDir folder(m_userDataFolder);
  if (!name.isEmpty() && !folder.exists(name) && !folder.mkdir(name))
    qCritical("Could not create %s/%s!", folder.path().toUtf8().constData(),
              name.toUtf8().constData());
  if (!name.isEmpty())
    folder.cd(name);
  return folder.path();
}

QDir locationDirectory(StateMap* map, const QString& name) {
  if (!map)
    return QDir(QString());
  zul::refptr<Property> property =
      map->findProperty(("/Client/Locations/" + name).toStdString());
  zul::refptr<StringTranslator> string =
      property ? property->translatorAs<StringTranslator>() : zul::refptr<StringTranslator>();
  return QDir(string ? string->string() : QString());
}
