// LocationControl: the node "/Client/Locations" that publishes the folders the program reads from
// and writes to as text properties ("StatePath", "AssignmentPath", "FirmwarePath" ...), so that
// every part of the program and the user interface find them by name. The client creates it at
// start-up and sets its user-data folder; init() creates and fills the locations. Idle thread.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QDir>
#include <QString>

#include <string>

class StateMap;

class LocationControl : public RefcountedStateNode
{
public:
    LocationControl(zul::INode* parent, StateMap* map);
    ~LocationControl() override;

    // The user-data folder under which user folders are made.
    void setUserDataFolder(const QString& folder);
    QString userDataFolder() const { return m_userDataFolder; }
    QString programFolder() const { return m_programFolder; }

    // Creates the location properties in their order and fills them (values restored from the
    // client's state file replace the initial ones). The "ZULDJ" unit has eleven more.
    void init(const QString& programFolder);

    // With create: the user folder `name` in the user-data folder, made when missing (a critical
    // log "Could not create <folder>/<name>!" when that fails). Without: base's entry `name`, or,
    // when base has none, the same entry of the development tree four levels above base (the
    // application property "UserFileFolder" followed by "Apps/Brellix/AdditionalFiles/") when
    // that one exists.
    QString resolvePath(const QDir& base, const QString& name, bool create) const;

private:
    zul::refptr<Property> createLocation(const std::string& name, int flags = Persistent);
    static void setText(const zul::refptr<Property>& property, const QString& text);
    static QString text(const zul::refptr<Property>& property);

    QString m_userDataFolder;
    QString m_programFolder;
};

// The folder named by the text of "/Client/Locations/<name>"; a QDir of an empty path when that
// property holds no text.
QDir locationDirectory(StateMap* map, const QString& name);
