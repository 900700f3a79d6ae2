// BrellixViews: the node "/GUI/Views" that chooses between the screen layouts "Default" and
// "Collapsed". Each layout owns its switches for the mixer, the pads and the effects; the active
// one's appear under "/GUI/Views/ShowMixer", "ShowPads" and "ShowFx" (redirect properties). While
// loop regions are dragged the pads are shown. Built on the idle thread; observers run on the
// thread that changed the property.
#pragma once

#include "app/BrellixView.h"
#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <vector>

class RedirectProperty;
class StateMap;

class BrellixViews : public StateNode
{
public:
    BrellixViews(StateNode* parent, StateMap* stateMap);
    ~BrellixViews() override;

    BrellixView* defaultView() const { return m_default.get(); }
    BrellixView* collapsedView() const { return m_collapsed.get(); }

    void stateChanged(Property* property) override;

private:
    zul::refptr<BrellixView> m_collapsed;
    zul::refptr<BrellixView> m_default;
    zul::refptr<Property> m_view;
    zul::refptr<RedirectProperty> m_showMixer;
    zul::refptr<RedirectProperty> m_showPads;
    zul::refptr<RedirectProperty> m_showFx;
    zul::refptr<Property> m_loopRegionDragMode;
    bool m_padsShownForDrag = false;
};
