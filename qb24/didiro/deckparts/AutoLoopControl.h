// AutoLoopControl: the auto loops of a track deck, a nameless node under the deck's track node:
// per size (N = 1..12 for 2^(N-1) x 1/32 beat) a trigger "SetAutoLoop%1" that loops that size or,
// when the active loop already has it, ends the loop, its lamp "SetAutoLoopState%1" (which the
// loop control's completions drive) and label; the size selector "AutoLoopIndex";
// "AutoLoopEnable" (a loop of the selected size on or off, once the track's grid is ready);
// "AutoLoopEnableState" (any lamp on); "LoopHalveDouble" (doubles or halves the active loop, else
// steps the selector), "ResetAutoLoopStates" and "CurrentLoopFactor%1". The selector starts at
// (and follows) the default loop size preference. It posts loop events to the deck's queue; the
// loop modifier acts on them. Reactions run on the thread that set the property (idle or a
// controller's MIDI thread).
#pragma once

#include "didiro/events/LoopRegion.h"
#include "statemap/base/refptr.h"
#include "statemap/base/weakptr.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <array>
#include <atomic>

class DeckTypeChecker;
class EventManager;
class LoopControl;
namespace LoopEvents {
struct ChangeAutoLoopLength;
struct ChangeAutoLoopLengthDeferred;
struct DoubleAutoLoop;
struct HalveAutoLoop;
struct HalveAutoLoopDeferred;
} // namespace LoopEvents

class AutoLoopControl : public RefcountedStateNode
{
public:
    static const int SizeCount = 12;
    // Relative tolerance of a loop length against a listed size, unless "/Constants/
    // LoopSizeRelativeError" gives another.
    static constexpr double SizeTolerance = 0.001;

    // `events`: the deck's event queue; `loopControl`: the deck's loop control (held weakly).
    AutoLoopControl(StateNode* parent, StateMap* map, int deckIndex, EventManager* events,
                    LoopControl* loopControl);
    ~AutoLoopControl() override;

    void stateChanged(Property* property) override;
    // The track's grid is ready (a track loaded or analysed): "AutoLoopEnable" acts from now on.
    void setGridReady() { m_gridReady.store(true); }
    // Loops the size of index i: a new loop without an active one, else the active loop's length
    // changes (where the modifier continues).
    void triggerAutoLoop(int index);
    // Every lamp and every "CurrentLoopFactor%1" off.
    void clearAutoLoopStates();
    // The auto-loop buttons available or not: "AutoLoopEnable" and "LoopHalveDouble" follow at
    // once, the size triggers too unless they are being enabled before the track's grid is ready.
    void setAutoLoopStates(bool enabled);
    // Selects the size the default loop size preference names (nothing when it names none).
    void applyDefaultLoopSize();
    // The size list the lamps compare the active loop with (beats).
    double listedSize(int index) const;
    double sizeTolerance() const { return m_tolerance; }

    // size(i) = 2^i x 1/32 beat.
    static double sizeInBeats(int index);
    // Lights the lamp whose size matches the active region's length and switches the others off;
    // with an active region the selector follows (editable only on a match).
    void updateAutoLoopLeds(const zulDj::LoopRegion& region);
    // The selected size index, -1 without a selector.
    int autoLoopIndex() const;
    bool isLampOn(int index) const;

private:
    // Completions (idle thread): a deferred change has given the reader one pass of the queue to
    // buffer where the loop continues, then the change itself is posted; an accepted change
    // becomes the deck's loop.
    void onHalveDeferred(LoopEvents::HalveAutoLoopDeferred& event);
    void onChangeDeferred(LoopEvents::ChangeAutoLoopLengthDeferred& event);
    void onHalved(LoopEvents::HalveAutoLoop& event);
    void onDoubled(LoopEvents::DoubleAutoLoop& event);
    void onChanged(LoopEvents::ChangeAutoLoopLength& event);

    bool loopActive() const;
    // The listed sizes for the quick-loop preference's state.
    void applyQuickLoopSizes(bool quickLoop);
    void disableLoop();
    void updateEnableState();

    EventManager* m_events;
    zul::weakptr<LoopControl> m_loopControl;
    std::array<zul::refptr<Property>, SizeCount> m_lamps;
    std::array<zul::refptr<Property>, SizeCount> m_triggers;
    std::array<zul::refptr<Property>, SizeCount> m_loopFactors;
    zul::refptr<Property> m_index, m_enable, m_enableState, m_halveDouble, m_reset, m_unload;
    zul::refptr<Property> m_defaultSize, m_quickLoop;
    std::array<double, SizeCount> m_sizes{};
    double m_tolerance = SizeTolerance;
    bool m_quickLoopState = false;
    zul::refptr<DeckTypeChecker> m_deckType;
    std::atomic<bool> m_gridReady{false};
};
