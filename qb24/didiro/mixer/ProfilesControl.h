// ProfilesControl: the node "Profile" under "/Client/Preferences": the two profile preference sets
// ("Application" and "User"), the list of profiles (the current drive's device profile first, then
// the named profile files) and the actions that create, copy, rename, delete, save and load them.
// Reactions run on the thread that changed the property; the quit handler on the idle thread. Two
// flags guard against re-entry on one thread; there is no lock.
#pragma once

#include "didiro/mixer/ProfileStorage.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>
#include <QString>

class BrellixTimer;
class ProfilePreferencesControl;
class StateMap;

class ProfilesControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    ProfilesControl(zul::INode* parent, StateMap* map, BrellixTimer* timer);
    ~ProfilesControl() override;

    ProfilePreferencesControl* applicationSet() const { return m_application.get(); }
    ProfilePreferencesControl* userSet() const { return m_user.get(); }
    ProfileStorage& storage() { return m_storage; }
    QString currentProfileName() const { return m_currentName; }

    QString deviceName() const;
    QString stripDeviceSuffix(const QString& name) const;
    // <drive>/Korvel Library/user.profile, from "EditDevicePath" or the current drive; empty when
    // neither names a plain absolute path.
    QString deviceProfilePath() const;
    void setCurrentProfileName(const QString& name);
    void updateProfileList(int index);
    void saveCurrentProfile();

    void stateChanged(Property* property) override;

public slots:
    void onAboutToQuit();

private:
    void onListChanged();
    void renameCurrentProfile(const QString& text);
    void setTrigger(const zul::refptr<Property>& property, bool on);
    QString text(const zul::refptr<Property>& property) const;
    void setText(const zul::refptr<Property>& property, const QString& text);

    zul::refptr<ProfilePreferencesControl> m_application;
    zul::refptr<ProfilePreferencesControl> m_user;
    QString m_currentName;
    QString m_fixedDevice;
    bool m_inListHandler = false;
    bool m_writingEditName = false;
    bool m_fillProfileOnDeviceChange = false;
    ProfileStorage m_storage;

    zul::refptr<Property> m_devices;
    zul::refptr<Property> m_currentDevice;
    zul::refptr<Property> m_ejectionRollback;
    zul::refptr<Property> m_currentDeviceName;
    zul::refptr<Property> m_askToLoadProfile;
    zul::refptr<Property> m_finishedLoadingProfile;

    zul::refptr<Property> m_fixedDeviceProperty;
    zul::refptr<Property> m_editDevicePath;
    zul::refptr<Property> m_profileList;
    zul::refptr<Property> m_new;
    zul::refptr<Property> m_copy;
    zul::refptr<Property> m_delete;
    zul::refptr<Property> m_rename;
    zul::refptr<Property> m_saveCurrentProfile;
    zul::refptr<Property> m_saveApplicationProfile;
    zul::refptr<Property> m_loadApplicationProfile;
    zul::refptr<Property> m_showLoadDialog;
    zul::refptr<Property> m_editProfileName;
};
