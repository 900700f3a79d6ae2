#include "UI/TestAppCommon/VersionInfoPanel.h"

#include "Application/FrameworkApp.h"
#include "ControlBase/ConditionsParam.h"
#include "Didiro/TestAppCommon/VersionInfoBinding.h"
#include "UI/TestAppCommon/MultiLookLabel.h"

#include <string>

namespace NX {

namespace version_panel {

int64_t Now()
{
    LFrameworkApp* app = LFrameworkApp::GetCurrent();
    return app ? static_cast<int64_t>(static_cast<int32_t>(app->GetTickCount())) : 0;
}

} // namespace version_panel

String FormatLabelText(const String& format, const String& text)
{
    const std::string in = format.GetString();
    std::string out;
    bool placed = false;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] == '%' && i + 1 < in.size() && in[i + 1] == '%') {
            out += '%';
            ++i;
        } else if (in[i] == '%' && i + 1 < in.size() && in[i + 1] == 's' && !placed) {
            out += text.GetString();
            placed = true;
            ++i;
        } else {
            out += in[i];
        }
    }
    return String(out.c_str());
}

NXRESULT LVersionInfoPanel::Initialize()
{
    const NXRESULT result = LPanel::Initialize();
    if (result < 0)
        return result;
    mLastUpdateTime = version_panel::Now();
    UpdateVersions();
    RegisterForIdle();
    return result;
}

void LVersionInfoPanel::OnIdle()
{
    const int64_t now = version_panel::Now();
    const int64_t elapsed = now - mLastUpdateTime;
    if (elapsed >= 0 && elapsed <= 1000)
        return;
    mLastUpdateTime = now;
    UpdateVersions();
}

void LVersionInfoPanel::OnConditionsChanged(const RCPtr<LConditionsParam>& conditions)
{
    if (!conditions) {
        ReportAssertion("UI/TestAppCommon/VersionInfoPanel", 36);
        return;
    }
    if (!conditions->Changed(kVisible))
        return;
    if (conditions->IsSet(kVisible))
        RegisterForIdle();
    else
        UnregisterFromIdle();
}

void LVersionInfoPanel::UpdateVersions()
{
    RCPtrArray<LIVersionInfoBinding, 1, 0> bindings =
        VersionInfoBindingFactory::GetInstance().GetBindings();
    for (int i = 0; i < bindings.GetCount(); ++i) {
        const RCPtr<LTestStatusMultiLookLabel> label(FindChild(bindings[i]->GetLabelName()));
        if (!label)
            continue;
        String text;
        const bool found = bindings[i]->GetVersion(text);
        label->SetText(FormatLabelText(label->GetTableString("LABEL"), text));
        label->SetStatus(found ? 0 : 1);
    }
}

} // namespace NX
