// LocationControl: the node "/Client/Locations" that publishes the folders the program reads from
// and writes to as text properties ("StatePath", "AssignmentPath", "FirmwarePath" ...), so that
// every part of the program and the user interface find them by name. The client creates it at
// start-up and sets its user-data folder; init() creates and fills the locations. The didiro
// subsystem adds its own locations here later. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QDir>
#include <QString>

#include <string>

class StateMap;

class LocationControl : public RefcountedStateNode {
 public:
  LocationControl(zul::INode* parent, StateMap* map);
  ~LocationControl() override;

  // The user-data folder under which user folders are made (kept twice, as the folder the
  // client gave and the one in use).
  void setUserDataFolder(const QString& folder);
  QString userDataFolder() const { return m_userDataFolder; }

  // Creates the location properties and fills them: "UserAssignmentPath", "DatabasePath",
  // "AssignmentPath" (program folder entry "AssignmentFiles"), "ConstantsPath", "MusicPath" (the
  // platform's music folder), "UserProfilesLocation" (user folder "UserProfiles" while empty) and
  // "FirmwarePath" (program folder entry "Firmware"). Values restored from the client's state
  // file replace the initial ones.
  void init(const QString& programFolder);

  // With create: the user folder `name` inside the user-data folder, made when missing (a
  // critical log "Could not create <folder>/<name>!" when that fails). Without: base's entry.
  QString resolvePath(const QDir& base, const QString& name, bool create) const;

 private:
  zul::refptr<Property> createLocation(const std::string& name);
  static void setText(const zul::refptr<Property>& property, const QString& text);
  static QString text(const zul::refptr<Property>& property);

  QString m_userDataFolderGiven;
  QString m_userDataFolder;
  QString m_programFolder;
  zul::refptr<Property> m_userAssignmentPath;
  zul::refptr<Property> m_databasePath;
  zul::refptr<Property> m_assignmentPath;
  zul::refptr<Property> m_constantsPath;
  zul::refptr<Property> m_musicPath;
  zul::refptr<Property> m_userProfilesLocation;
  zul::refptr<Property> m_firmwarePath;
};

// The folder named by the text of "/Client/Locations/<name>"; a QDir of an empty path when that
// property holds no text.
QDir locationDirectory(StateMap* map, const QString& name);
