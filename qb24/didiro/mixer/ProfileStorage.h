// ProfileStorage: the folder of the named profiles ("/Client/Locations/UserProfilesLocation") and
// the file names in it. Names reach it from properties, so a name that is not a plain file name
// gives no file path at all. Runs on the thread of the profiles node's reaction.
#pragma once

#include "statemap/base/refptr.h"

#include <QString>
#include <QStringList>

class StateMap;

class ProfileStorage
{
public:
    explicit ProfileStorage(StateMap* map);

    // The profiles folder (created when missing); empty when no location is set or the folder
    // cannot be created. A found folder is kept.
    QString profilesFolder();
    // <folder>/<name>.profile; empty when there is no folder or the name is not a plain file name.
    QString profileFilePath(const QString& name);
    // The name, or the first of "<base> 1", "<base> 2", ... whose profile file does not exist.
    QString uniqueProfileName(const QString& name);
    // Names of the "*.profile" files of the folder, sorted by name ignoring case.
    QStringList profileNames();
    // Whether the name may become a profile file name.
    static bool isValidProfileName(const QString& name);

private:
    zul::refptr<StateMap> m_map;
    QString m_folder;
};
