// DeckPad: one of a deck's eight generic performance pads ("/Didiro/Deck%1/Pads/Pad1".."Pad8").
// Its nine properties "Action", "ShiftAction", "State", "Flash", "Label", "Color", "Icon",
// "BackgroundActive" and "Rejected" are redirects that the deck pad control points at the
// properties the current pad view assigns to the pad; "RealPadIndex" tells which of the deck's
// real pads it stands for. It reacts to nothing. Built and re-bound by the deck pad control on the
// thread that changes the deck type or the view.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/RedirectProperty.h"
#include "statemap/tree/RefcountedStateNode.h"

#include <string>

class DeckPadControl;
namespace tables {
struct ResolvedPadPaths;
}

class DeckPad : public RefcountedStateNode
{
public:
    // The node "Pad<padIndex + 1>" under the pad control (not added to it), with its properties.
    DeckPad(DeckPadControl* control, StateMap* stateMap, int padIndex);
    ~DeckPad() override;

    int padIndex() const { return m_padIndex; }
    // Points the nine redirects at their paths, in the order Action, ShiftAction, State, Flash,
    // Label, Color, Icon, BackgroundActive, Rejected (an empty path points nowhere), then sets
    // "RealPadIndex" (an unbound pad's -1 is clamped to the property's range).
    void bind(const tables::ResolvedPadPaths& paths);

    zul::refptr<RedirectProperty> action() const { return m_action; }
    zul::refptr<RedirectProperty> shiftAction() const { return m_shiftAction; }
    zul::refptr<RedirectProperty> state() const { return m_state; }
    zul::refptr<RedirectProperty> flash() const { return m_flash; }
    zul::refptr<RedirectProperty> label() const { return m_label; }
    zul::refptr<RedirectProperty> color() const { return m_color; }
    zul::refptr<RedirectProperty> icon() const { return m_icon; }
    zul::refptr<Property> realPadIndex() const { return m_realPadIndex; }
    zul::refptr<RedirectProperty> backgroundActive() const { return m_backgroundActive; }
    zul::refptr<RedirectProperty> rejected() const { return m_rejected; }

private:
    zul::refptr<RedirectProperty> redirectAt(StateMap* stateMap, const char* name) const;

    DeckPadControl* m_control;
    zul::refptr<RedirectProperty> m_action;
    zul::refptr<RedirectProperty> m_shiftAction;
    zul::refptr<RedirectProperty> m_state;
    zul::refptr<RedirectProperty> m_flash;
    zul::refptr<RedirectProperty> m_label;
    zul::refptr<RedirectProperty> m_color;
    zul::refptr<RedirectProperty> m_icon;
    zul::refptr<Property> m_realPadIndex;
    zul::refptr<RedirectProperty> m_backgroundActive;
    zul::refptr<RedirectProperty> m_rejected;
    const int m_padIndex;
};
