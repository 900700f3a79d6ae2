#include "didiro/mixer/ProfilesControl.h"

#include "didiro/mixer/PreferenceStates.h"
#include "didiro/mixer/ProfilePreferencesControl.h"
#include "didiro/SafeFileNames.h"
#include "statemap/translators/ExternalControllerTranslator.h"
#include "statemap/translators/StringListTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/StateMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

ProfilesControl::ProfilesControl(zul::INode* parent, StateMap* map, BrellixTimer* timer)
    : QObject(nullptr), RefcountedStateNode(parent, "Profile", map), m_storage(map)
{
    m_application = new ProfilePreferencesControl("Application", this, map, timer);
    m_user = new ProfilePreferencesControl("User", this, map, timer);
    m_fillProfileOnDeviceChange =
        PreferenceStates::configurationFlag(map, "FillProfileOnDeviceChange");

    if (map) {
        m_devices =
            zul::refptr<Property>(map->getProperty("/Client/Librarian/DevicesController/Devices"));
        m_currentDevice = zul::refptr<Property>(
            map->getProperty("/Client/Librarian/DevicesController/CurrentDevice"));
        m_ejectionRollback = zul::refptr<Property>(
            map->getProperty("/Client/Librarian/DevicesController/EjectionRollbackInProgress"));
        m_currentDeviceName = zul::refptr<Property>(
            map->getProperty("/Client/Librarian/DevicesController/CurrentDeviceName"));
        m_askToLoadProfile = zul::refptr<Property>(map->getProperty("/GUI/AskToLoadProfile"));
        m_finishedLoadingProfile =
            zul::refptr<Property>(map->getProperty("/GUI/FinshedLoadingProfile"));
        m_currentDeviceName->addObserver(this);
        m_askToLoadProfile->addObserver(this);
    }

    auto action = [] { return State::makeActionTrigger("Idle", "Trigger"); };
    m_fixedDeviceProperty =
        createProperty("FixedDevice", State::createEmptyString(), Observe | Force);
    m_editDevicePath = createProperty("EditDevicePath", State::createEmptyString(), Observe);
    QStringList entries;
    entries << deviceName() << m_storage.profileNames();
    m_profileList = createProperty("ProfileList", PreferenceStates::list(0, 0, entries), Observe);
    m_new = createProperty("New", action(), Observe | Force);
    m_copy = createProperty("Copy", action(), Observe | Force);
    m_delete = createProperty("Delete", action(), Observe | Force);
    m_rename = createProperty("Rename", action(), Force);
    m_saveCurrentProfile = createProperty("SaveCurrentProfile", action(), Observe | Force);
    m_saveApplicationProfile = createProperty("SaveApplicationProfile", action(), Observe | Force);
    m_loadApplicationProfile = createProperty("LoadApplicationProfile", action(), Observe | Force);
    m_showLoadDialog = createProperty("ShowLoadDialog", action(), Force);
    m_editProfileName =
        createProperty("EditProfileName", State::createEmptyString(), Observe | Force);

    addChild(m_application.get());

    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ProfilesControl::onAboutToQuit);
}

ProfilesControl::~ProfilesControl()
{
    if (m_currentDeviceName)
        m_currentDeviceName->removeObserver(this);
    if (m_askToLoadProfile)
        m_askToLoadProfile->removeObserver(this);
}

// ---- Helpers
// ----------------------------------------------------------------------------------------

QString ProfilesControl::text(const zul::refptr<Property>& property) const
{
    if (!property)
        return QString();
    if (auto t = property->translatorAs<StringTranslator>())
        return t->string();
    return QString();
}

void ProfilesControl::setText(const zul::refptr<Property>& property, const QString& value)
{
    if (!property)
        return;
    if (auto t = property->translatorAs<StringTranslator>())
        t->setString(value);
}

void ProfilesControl::setTrigger(const zul::refptr<Property>& property, bool on)
{
    if (!property)
        return;
    if (auto t = property->translatorAs<TwoStateTranslator>()) {
        if (t->state() != on)
            t->setState(on);
    }
}

QString ProfilesControl::deviceName() const
{
    return m_fixedDevice.isEmpty() ? text(m_currentDeviceName) : m_fixedDevice;
}

QString ProfilesControl::stripDeviceSuffix(const QString& name) const
{
    // The drive's name is matched literally, whatever characters it holds.
    const QRegularExpression suffix(
        QStringLiteral("(.+)( \\(%1\\))").arg(QRegularExpression::escape(deviceName())));
    const QRegularExpressionMatch match = suffix.match(name);
    return match.hasMatch() ? match.captured(1) : name;
}

QString ProfilesControl::deviceProfilePath() const
{
    QString drive = text(m_editDevicePath);
    if (drive.isEmpty())
        drive = text(m_currentDevice);
    if (drive.isEmpty() || !SafeFileNames::isSafeDirectoryPath(drive))
        return QString();
    return drive + QStringLiteral("/Korvel Library") + QStringLiteral("/") +
           QStringLiteral("user.profile");
}

void ProfilesControl::setCurrentProfileName(const QString& name)
{
    m_currentName = name;
    m_application->setProfileName(name);
    m_user->setProfileName(name);
    m_writingEditName = true;
    setText(m_editProfileName, name);
    m_writingEditName = false;
}

void ProfilesControl::updateProfileList(int index)
{
    auto list = m_profileList ? m_profileList->translatorAs<StringListTranslator>()
                              : zul::refptr<StringListTranslator>();
    if (!list)
        return;
    QStringList entries;
    entries << deviceName() << m_storage.profileNames();
    int selected = 0;
    if (index < 0) {
        if (list->string() == m_currentName && list->index() >= 0 &&
            list->index() < entries.size()) {
            selected = list->index();
        } else {
            selected = std::max(0, int(entries.indexOf(stripDeviceSuffix(m_currentName))));
        }
    } else {
        selected = std::min(index, int(entries.size()) - 1);
    }
    list->setQStringListWithIndex(entries, selected, 0);
}

void ProfilesControl::saveCurrentProfile()
{
    if (m_currentName.isEmpty())
        return;
    if (m_currentName == deviceName())
        m_user->saveToFile(deviceProfilePath());
    else
        m_user->saveToFile(m_storage.profileFilePath(m_currentName));
}

// ---- Reactions
// ---------------------------------------------------------------------------------------

void ProfilesControl::onListChanged()
{
    auto list = m_profileList->translatorAs<StringListTranslator>();
    if (!list || list->numEntries() <= 0)
        return;
    m_inListHandler = true;
    const QString name = stripDeviceSuffix(list->string());
    if (name != m_currentName) {
        saveCurrentProfile();
        setCurrentProfileName(name);
        if (!m_currentName.isEmpty()) {
            if (m_currentName == deviceName()) {
                const QString path = deviceProfilePath();
                if (!path.isEmpty() && QFileInfo::exists(path))
                    m_user->loadFromFile(path);
                else
                    m_user->resetToDefaults();
            } else {
                m_user->loadFromFile(m_storage.profileFilePath(m_currentName));
            }
        }
    }
    if (auto t = m_delete->translator()) {
        if (auto* external = dynamic_cast<ExternalControllerTranslator*>(t.get()))
            external->setEditable(list->index() != 0);
    }
    updateProfileList(-1);
    const int index = list->index();
    if (index > 0) {
        const QString entry = list->string();
        const QString suffix = QStringLiteral(" (") + deviceName() + QStringLiteral(")");
        if (stripDeviceSuffix(entry) == entry) {
            QStringList entries = list->entries();
            entries[index] = entry + suffix;
            list->setQStringListWithIndex(entries, index, 0);
        }
    }
    m_inListHandler = false;
}

void ProfilesControl::renameCurrentProfile(const QString& value)
{
    QString newName = stripDeviceSuffix(value);
    auto list = m_profileList->translatorAs<StringListTranslator>();
    if (newName.isEmpty() || !list || list->index() <= 0)
        return;
    // A name that cannot be a file name is refused: the field goes back to the current name.
    if (!ProfileStorage::isValidProfileName(newName)) {
        setCurrentProfileName(m_currentName);
        return;
    }
    const QString oldName = stripDeviceSuffix(m_currentName);
    if (newName == deviceName())
        newName = m_storage.uniqueProfileName(newName + QStringLiteral(" 1"));
    if (oldName != newName) {
        const QString oldPath = m_storage.profileFilePath(oldName);
        // Renaming never replaces another profile: an existing name gets the next free number.
        if (QFileInfo::exists(m_storage.profileFilePath(newName)))
            newName = m_storage.uniqueProfileName(newName);
        const QString newPath = m_storage.profileFilePath(newName);
        if (!oldPath.isEmpty() && QFileInfo::exists(oldPath) && !newPath.isEmpty())
            QFile::rename(oldPath, newPath);
    }
    setCurrentProfileName(newName);
    updateProfileList(-1);
}

void ProfilesControl::stateChanged(Property* property)
{
    if (!property)
        return;
    auto isOn = [](Property* p) {
        auto t = p->translatorAs<TwoStateTranslator>();
        return t && t->state();
    };
    if (property == m_profileList.get()) {
        if (!m_inListHandler)
            onListChanged();
    } else if (property == m_new.get()) {
        if (!isOn(property))
            return;
        saveCurrentProfile();
        const QString name = m_storage.uniqueProfileName(QStringLiteral("My Profile"));
        m_user->resetToDefaults();
        m_user->saveToFile(m_storage.profileFilePath(name));
        setCurrentProfileName(name);
        updateProfileList(-1);
        setTrigger(m_rename, true);
        setTrigger(m_new, false);
    } else if (property == m_copy.get()) {
        if (!isOn(property))
            return;
        saveCurrentProfile();
        QString base = m_currentName;
        if (m_currentName == deviceName())
            base += QStringLiteral(" 1");
        const QString name = m_storage.uniqueProfileName(base);
        if (ProfileStorage::isValidProfileName(name)) {
            m_user->saveToFile(m_storage.profileFilePath(name));
            setCurrentProfileName(name);
            updateProfileList(-1);
        }
        setTrigger(m_copy, false);
    } else if (property == m_delete.get()) {
        if (!isOn(property))
            return;
        auto list = m_profileList->translatorAs<StringListTranslator>();
        if (!m_currentName.isEmpty() && !m_inListHandler && list && list->index() != 0) {
            const int index = list->index();
            const int entries = list->numEntries();
            const QString path = m_storage.profileFilePath(m_currentName);
            if (!path.isEmpty() && QFileInfo::exists(path))
                QFile::remove(path);
            m_currentName.clear();
            updateProfileList(std::min(std::max(index - 1, 1), entries - 2));
        }
        setTrigger(m_delete, false);
    } else if (property == m_fixedDeviceProperty.get()) {
        if (m_fixedDevice == m_currentName)
            m_currentName.clear();
        m_fixedDevice = text(m_fixedDeviceProperty);
        updateProfileList(0);
    } else if (property == m_saveCurrentProfile.get()) {
        if (!isOn(property))
            return;
        if (!m_currentName.isEmpty()) {
            if (m_currentName != deviceName())
                m_user->saveToFile(m_storage.profileFilePath(m_currentName));
            m_user->saveToFile(deviceProfilePath());
        }
        setTrigger(m_saveCurrentProfile, false);
    } else if (property == m_saveApplicationProfile.get()) {
        if (!isOn(property))
            return;
        m_application->saveToFile(deviceProfilePath());
        setTrigger(m_saveApplicationProfile, false);
    } else if (property == m_loadApplicationProfile.get()) {
        if (!isOn(property))
            return;
        m_application->loadFromFile(deviceProfilePath());
        setTrigger(m_loadApplicationProfile, false);
    } else if (property == m_currentDeviceName.get()) {
        if (!m_fillProfileOnDeviceChange && m_profileList)
            updateProfileList(0);
    } else if (property == m_editProfileName.get()) {
        if (!m_writingEditName)
            renameCurrentProfile(text(m_editProfileName));
    } else if (property == m_askToLoadProfile.get()) {
        if (!isOn(property))
            return;
        if (!text(m_currentDevice).isEmpty()) {
            const QString path = deviceProfilePath();
            if (!path.isEmpty() && QFileInfo::exists(path))
                setTrigger(m_showLoadDialog, true);
            else
                setTrigger(m_finishedLoadingProfile, true);
        }
        setTrigger(m_askToLoadProfile, false);
    }
}

void ProfilesControl::onAboutToQuit()
{
    if (m_currentName.isEmpty())
        return;
    if (m_currentName != deviceName())
        m_user->saveToFile(m_storage.profileFilePath(m_currentName));
    m_user->saveToFile(deviceProfilePath());
}
