// BrellixView: one screen layout under "/GUI/Views" ("Default" or "Collapsed") with its own
// switches for the mixer, the pads and the effects; the active one's switches appear under
// "/GUI/Views/ShowMixer", "ShowPads" and "ShowFx". Built on the idle thread; observers run on the
// thread that changed the property.
#pragma once

#include "statemap/base/refptr.h"
#include "statemap/tree/StateNode.h"

#include <string>
#include <vector>

class StateMap;

class BrellixView : public StateNode
{
public:
    BrellixView(StateNode* parent, const std::string& name, StateMap* stateMap);
    ~BrellixView() override;

    // Creates "ShowMixer", "ShowPads" and "ShowFx"; the first two stay editable when `editable`.
    void createProperties(bool editable);
    // Points the three redirects at this view's own switches.
    void activate();

    void stateChanged(Property* property) override;

private:
    zul::refptr<Property> m_view;
    std::vector<zul::refptr<Property>> m_properties;
};
