// LoopRegionsControl: the eight stored-loop pads of a track deck, a nameless node under the
// deck's track node ("LoopRegionFilled%1", "LoopRegion%1Icon", "LoopRegionSelectedIndex",
// "LoopRegionCreationIndex"). This class holds what the loop control's completions use: finding
// the stored region of the active loop, the icons of the empty pads and cancelling a region being
// created; storing, recalling, moving and colouring regions come later. Idle thread.
#pragma once

#include "didiro/events/LoopRegion.h"
#include "didiro/trackdata/ITrackData.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <QObject>

#include <array>
#include <string>

class LoopRegionsControl : public QObject, public RefcountedStateNode
{
    Q_OBJECT

public:
    static const int RegionCount = 8;

    LoopRegionsControl(StateNode* parent, StateMap* map, int deckIndex);
    ~LoopRegionsControl() override;

    // Follows the loop data of the track (null: none); the pads' filled states follow it.
    void setTrackData(const zul::refptr<ITrackData>& trackData);
    // Selects the stored region whose in and out (as beats on the track's grid) equal the
    // region's and marks the empty pads "loopregionin"; without one, marks them
    // "loopregioncomplete" when the region is complete and active.
    void updateForActiveLoop(const zulDj::LoopRegion& region);
    // Every pad whose "LoopRegionFilled%1" is on gets an empty icon text, every other `icon`.
    void markEmptyRegions(const std::string& icon);
    // With a region n being created: its icon back to "loopregionin", its stored loop unlocked,
    // "LoopRegionCreationIndex" := -1.
    void cancelRegionCreation();
    // The stored region holding the loop, or -1.
    int findStoredRegion(const zulDj::LoopRegion& region) const;

    int creationIndex() const;
    void setCreationIndex(int index);
    int selectedIndex() const;
    bool isRegionFilled(int index) const;
    void setRegionFilled(int index, bool filled);
    std::string icon(int index) const;
    void setIcon(int index, const std::string& icon);

public slots:
    void onLoopDataChanged();

private:
    struct Pad
    {
        zul::refptr<Property> filled, icon;
    };
    std::array<Pad, RegionCount> m_pads;
    zul::refptr<Property> m_selectedIndex, m_creationIndex;
    zul::refptr<ITrackData> m_trackData;
};
