// ProfilePreferencesControl: one set of per-DJ profile preferences ("Application", which the
// program reads, or "User", the working copy profile files are written from) under
// "/Client/Preferences/Profile". Resets to defaults, copies itself into the "User" set and writes
// and reads profile files (state files whose data holds the one node "User"). Runs on the thread
// of the profiles node's reaction, or on the idle thread at quit.
#pragma once

#include "didiro/TimedRepeater.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QString>

#include <memory>
#include <vector>

class BrellixTimer;
class StateDeSerializer;
class StateMap;
class StateSerializer;

class ProfilePreferencesControl : public RefcountedStateNode
{
public:
    static const char* const kDefaultColorA; // "#2b84ef"
    static const char* const kDefaultColorB; // "#02c63e"

    ProfilePreferencesControl(const std::string& name, zul::INode* parent, StateMap* map,
                              BrellixTimer* timer);
    ~ProfilePreferencesControl() override;

    const std::string& setName() const { return m_name; }
    // The set's path, e.g. "/Client/Preferences/Profile/User".
    std::string setPath() const;

    void setProfileName(const QString& name);
    QString profileName() const;
    void resetToDefaults();
    // Writes the "User" set (after copying this set into it) to the file; empty path: nothing.
    // False when the file could not be written.
    bool saveToFile(const QString& path);
    // Applies the "User" node of the file to this set; false when nothing was applied.
    bool loadFromFile(const QString& path);
    void copyToUserSet();

    void stateChanged(Property* property) override;

private:
    zul::refptr<Property> create(const char* name, const State& initial, int flags = Persistent);
    zul::refptr<Property> property(const QString& name) const;
    void stepWarningTime(bool up);

    std::string m_name;
    zul::refptr<BrellixTimer> m_timer;
    std::unique_ptr<Brellix::Utils::TimedRepeater> m_increaseRepeater;
    std::unique_ptr<Brellix::Utils::TimedRepeater> m_decreaseRepeater;
    zul::refptr<StateSerializer> m_serializer;
    zul::refptr<StateDeSerializer> m_deserializer;
    std::vector<std::pair<QString, zul::refptr<Property>>> m_properties;
    zul::refptr<Property> m_nameProperty;
    zul::refptr<Property> m_warningTime;
    zul::refptr<Property> m_increaseWarningTime;
    zul::refptr<Property> m_decreaseWarningTime;
};
