// LVersionInfoPanel: a panel that shows the versions of the unit's parts in its test status
// labels, one per version binding whose label name it has: the text in the label's "LABEL"
// format, the normal look when the version was read and the failed look when not. It reads them
// when initialized and again at the first idle pass more than a second after the last reading;
// each reading blocks the message thread while the bindings run their commands.
#pragma once

#include "Controls/Panel.h"

#include <cstdint>

namespace NX {

class LVersionInfoPanel : public LPanel
{
public:
    LVersionInfoPanel(const RCPtr<LControl>& parent, const String& name) : LPanel(parent, name) {}
    ~LVersionInfoPanel() override = default;

    NXRESULT Initialize() override;
    void OnIdle() override;
    // The idle request follows visibility (the one taken by Initialize stays).
    void OnConditionsChanged(const RCPtr<LConditionsParam>& conditions) override;
    void UpdateVersions();

private:
    int64_t mLastUpdateTime = 0;
};

// A label's skin format with the text in place of its "%s" ("%%" gives "%"). The format comes
// from a skin file, so it is never handed to printf: any other conversion, a second "%s"
// included, stays as written.
String FormatLabelText(const String& format, const String& text);

} // namespace NX
