// LoopRegionsControl: the eight stored-loop pads of a track deck, a nameless node under the
// deck's track node ("/Didiro/Deck%1/Track"). It mirrors the loop regions of the loaded track's
// LoopData into a row of properties per region (activate, delete, filled, in and out positions,
// the set-position requests, name, colour, state path and its redirect "LoopRegionState%1",
// icon, background) plus the selection, creation and move properties, and keeps the regions'
// names and colours in line with the LoopData. This class holds the property table, what the loop
// control's completions use (finding the stored region of the active loop, the icons of the
// empty pads, cancelling a region being created, selection and the current region's activity)
// and the reset that runs when the deck's track is unloaded or replaced, and the pads' reactions:
// a press stores the deck's active loop in an empty pad, recalls a stored one, or creates a region
// by a loop-in and a second press; regions are deleted, renamed, recoloured and moved through
// their properties. The deck's loop is changed only through the loop control; the audio around
// every stored region's points is asked for in advance with the deck's prebuffer event.
//
// Threads: built and used on the idle thread; the LoopData's signals arrive through automatic
// connections, so on the control's thread; the reactions run on the thread that changed the
// property (one thread at a time for a deck's region properties).
#pragma once

#include "didiro/events/LoopRegion.h"
#include "didiro/trackdata/ITrackData.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <array>
#include <string>

class DeckTypeChecker;
class EventManager;
class LoopControl;
class LoopData;
class RedirectProperty;

class LoopRegionsControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    static const int RegionCount = 8;

    // Prebuffer purposes of a region's in and out points: these plus the region index.
    static const int InPrebufferPurpose = 13;
    static const int OutPrebufferPurpose = 21;

    // `events` (the deck's event manager, which must outlive the control) receives the prebuffer
    // requests; `loopControl` owns the control and carries out what the pads ask of the loop.
    LoopRegionsControl(StateNode* parent, StateMap* map, int deckIndex,
                       EventManager* events = nullptr, LoopControl* loopControl = nullptr);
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
    // Whether the held track has its beat data (an analysed track): pads act only then.
    bool isBeatDataReady() const;
    // The deck's track was unloaded or replaced: a region creation is cancelled, the loop data is
    // let go, every "LoopRegionFilled%1" goes off, on a deck that is not a track deck every name
    // becomes "" and every icon "loopregionin", and an active current region is deactivated.
    void resetRegions();
    bool hasTrackData() const { return m_trackDataSet; }

    // ---- Used by the loop control ---------------------------------------------------------------
    // Selects the stored region whose in and out (as beats on the track's grid) equal the
    // region's, marks it active as the loop is and the empty pads "loopregionin"; without one,
    // an active current region goes inactive and the empty pads show "loopregioncomplete" when
    // the loop is complete and active.
    void onActiveLoopChanged(const zulDj::LoopRegion& region);
    // Every pad whose "LoopRegionFilled%1" is on gets an empty icon text, every other `icon`.
    void setEmptyRegionIcons(const std::string& icon);
    // With a region n being created: its colour transparent, its icon "loopregionin", its state
    // pointing at its filled property again, "LoopRegionCreationIndex" := -1 and its stored loop
    // unlocked.
    void endRegionCreation();
    // The stored region holding the loop, or -1; the selected region wins among equal ones.
    int findStoredRegion(const zulDj::LoopRegion& region) const;
    int findStoredRegion(double in, double out) const;
    // Stores [in, out] (beats) in the empty region `index` with its name ("Loop N" when it has
    // none) and its colour (the pad's palette colour when it has none).
    void storeRegion(int index, double in, double out);
    // Makes the stored region the deck's engaged loop (jumping into it) and selects it.
    void recallRegion(int index);
    // Starts creating a region at `index`: a fresh loop-in, the region's state follows
    // "LoopInState" and the loop shows the region's colour.
    void beginRegionCreation(int index);
    // The empty, unlocked pads other than the one being created are enabled (icon
    // "loopregionin") or disabled ("loopregiondisabled"); needs beat data.
    void setEmptyRegionsEnabled(bool enabled);
    void setAllRegionsEnabled(bool enabled);
    // The region being created shows "loopregionin" until the play position passes its first
    // point, "loopregionout" after.
    void updateCreationIcon();
    // "LoopRegion%1Color" := the pad palette's colour of the region, when the scheme has one.
    void applyPaletteColor(int index);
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
    // The path of "LoopRegionFilled%1" of the region.
    std::string filledPath(int index) const;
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
    void pressRegion(int index);
    void deleteRegion(int index);
    void moveRegion();
    // Whether the loop's first point in the play direction is set, and whether the play
    // position has not passed it yet.
    bool firstPointSet() const;
    bool beforeFirstPoint() const;
    void prebuffer(double samplePosition, int purpose);
    void setEditable(const zul::refptr<Property>& property, bool editable);
    bool isEditable(const zul::refptr<Property>& property) const;
    QColor color(const zul::refptr<Property>& property) const;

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
    EventManager* m_events;
    zul::weakptr<LoopControl> m_loopControl;
    zul::refptr<ITrackData> m_trackData;
    zul::refptr<LoopData> m_connectedLoopData;
    zul::refptr<DeckTypeChecker> m_deckType;
    bool m_trackDataSet = false;
    bool m_constructed = false;
    bool m_busy = false; // a move writes the loop data
};
