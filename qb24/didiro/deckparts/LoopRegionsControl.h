// LoopRegionsControl: the eight stored-loop pads of a track deck, a nameless node under the
// deck's track node ("/Didiro/Deck%1/Track"). It mirrors the loop regions of the loaded track's
// LoopData into a row of properties per region (activate, delete, filled, in and out positions,
// the set-position requests, name, colour, state path and its redirect "LoopRegionState%1",
// icon, background) plus the selection, creation and move properties, and keeps the regions'
// names and colours in line with the LoopData. This class holds the property table, what the loop
// control's completions use (finding the stored region of the active loop, the icons of the
// empty pads, cancelling a region being created, selection and the current region's activity)
// and the reset that runs when the deck's track is unloaded or replaced. The pad reactions
// (storing, recalling, creating, moving and deleting regions) are not part of it yet: the
// observed properties are observed, and a change of them is not acted on.
//
// Threads: built and used on the idle thread; the LoopData's signals arrive through automatic
// connections, so on the control's thread.
#pragma once

#include "didiro/events/LoopRegion.h"
#include "didiro/trackdata/ITrackData.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>
#include <QString>

#include <array>
#include <string>

class DeckTypeChecker;
class LoopData;
class RedirectProperty;

class LoopRegionsControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    static const int RegionCount = 8;

    LoopRegionsControl(StateNode* parent, StateMap* map, int deckIndex);
    ~LoopRegionsControl() override;

    // ---- Property builders ----------------------------------------------------------------------
    // A TwoState property labelled "Off" / "On", initially off, created with `flags`.
    zul::refptr<Property> createTwoStateProperty(const QString& name, int flags);
    // An ActionTrigger property labelled "Off" / "On", created observed (flags 3).
    zul::refptr<Property> createActionTriggerProperty(const QString& name);

    // ---- Track data -----------------------------------------------------------------------------
    // Follows the loop data of the track: its changed(), nameChanged() and colorChanged() (and
    // changedRemotely() to all three) reach the slots below, which run once at once. Null: the
    // same as resetRegions.
    void setTrackData(const zul::refptr<ITrackData>& trackData);
    // The deck's track was unloaded or replaced: a region creation is cancelled, the loop data is
    // let go, every "LoopRegionFilled%1" goes off, on a deck that is not a track deck every name
    // becomes "" and every icon "loopregionin", and an active current region is deactivated.
    void resetRegions();
    bool hasTrackData() const { return m_trackDataSet; }

    // ---- Used by the loop control ---------------------------------------------------------------
    // Selects the stored region whose in and out (as beats on the track's grid) equal the
    // region's and marks the empty pads "loopregionin"; without one, marks them
    // "loopregioncomplete" when the region is complete and active.
    void updateForActiveLoop(const zulDj::LoopRegion& region);
    // Every pad whose "LoopRegionFilled%1" is on gets an empty icon text, every other `icon`.
    void markEmptyRegions(const std::string& icon);
    // With a region n being created: its colour transparent, its icon "loopregionin", its state
    // pointing at its filled property again, "LoopRegionCreationIndex" := -1 and its stored loop
    // unlocked.
    void cancelRegionCreation();
    // The stored region holding the loop, or -1.
    int findStoredRegion(const zulDj::LoopRegion& region) const;
    // 0-7 selects a filled region (an empty one is refused), -1 clears the selection; the
    // background of a previously selected active region goes off.
    void selectRegion(int index);
    bool isCurrentRegionActive() const;
    // The selected region's background and "CurrentLoopRegionIsActive" take the value.
    void setCurrentRegionActive(bool active);
    // "LoopRegionStatePath%1" := path, and the region's state redirect follows it.
    void pointRegionStateAt(int index, const std::string& path);

    int creationIndex() const;
    void setCreationIndex(int index);
    int selectedIndex() const;
    bool isRegionFilled(int index) const;
    void setRegionFilled(int index, bool filled);
    std::string icon(int index) const;
    void setIcon(int index, const std::string& icon);
    QString regionName(int index) const;
    void setRegionName(int index, const QString& name);
    // The path of the node's property `name` (the node path, "/" and the name).
    std::string propertyPathOf(const std::string& name) const;

    // ---- Property::Observer ---------------------------------------------------------------------
    void stateChanged(Property* property) override;

public slots:
    // Mirrors the filled flags and positions of the eight regions into the properties.
    void onLoopDataChanged();
    // Region names that differ from the loop data's are set to them.
    void onLoopDataNameChanged();
    // Region colours that differ from the loop data's are set to them.
    void onLoopDataColorChanged();

private:
    struct Row
    {
        zul::refptr<Property> activate, remove, filled, inPosition, outPosition, setInPosition,
            setOutPosition, name, color, statePath, icon, backgroundActive;
        RedirectProperty* state = nullptr; // kept alive by the state map
    };
    zul::refptr<LoopData> loopData() const;
    void disconnectLoopData();
    void setFlag(const zul::refptr<Property>& property, bool on);
    bool flag(const zul::refptr<Property>& property) const;
    void setText(const zul::refptr<Property>& property, const QString& text);

    zul::refptr<Property> m_loopInState, m_deleteLoopIn, m_activeLoopColor;
    std::array<Row, RegionCount> m_rows;
    zul::refptr<Property> m_cancel, m_selectedIndex, m_currentRegionActive, m_creationIndex,
        m_moveSource, m_moveDestination, m_move;
    zul::refptr<ITrackData> m_trackData;
    zul::refptr<LoopData> m_connectedLoopData;
    zul::refptr<DeckTypeChecker> m_deckType;
    bool m_trackDataSet = false;
    bool m_constructed = false;
};
