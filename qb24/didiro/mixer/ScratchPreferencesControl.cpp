#include "didiro/mixer/ScratchPreferencesControl.h"

#include "didiro/mixer/PreferenceStates.h"

namespace {

struct ScratchValue
{
    const char* name;
    float stored;
    float minimum;
    float maximum;
    const char* format;
};

const ScratchValue kValues[] = {
    {"SpinStopSpeedWhenPlaying", 0.15f, 0.0f, 33.333332f, "%.2f RPM"},
    {"MouseScratchMinimumInterpolationTime", 0.14f, 0.001f, 0.5f, "%.2f %%"},
    {"MouseScratchMaximumInterpolationTime", 0.15f, 0.001f, 0.5f, "%.2f %%"},
    {"MouseMaximumInterpolationAngle", 1.0f, 0.1f, 100.0f, "%.2f %%"},
    {"MouseAnglePerMillimeter", 0.25f, 0.01f, 10.0f, "%.2f %%"},
    {"MouseScratchDiffFilter", 0.9f, 0.0f, 1.0f, "%.2f %%"},
    {"MouseAngleDecayPerSecond", 0.8f, 8.0f, 10.0f, "%.2f RPM"},
    {"MouseAngleTillLinearDecay", 0.1f, 100.0f, 200.0f, "%.2f RPM"},
    {"TurnsPerMinuteToStopSpin", 0.1f, 0.1f, 10.0f, "%.2f %%"},
    {"ScratchMinimumInterpolationTime", 0.05f, 0.001f, 0.5f, "%.2f %%"},
    {"ScratchMaximumInterpolationTime", 0.12f, 0.001f, 0.5f, "%.2f %%"},
    {"MaximumInterpolationAngle", 0.17f, 0.1f, 100.0f, "%.2f %%"},
    {"NudgeStartWaitTime", 0.4f, 0.001f, 0.5f, "%.2f %%"},
    {"NudgeLimit", 0.5f, 0.0f, 1.0f, "%.2f %%"},
    {"NudgeScaling", 1.0f, 10.0f, 360.0f, "%.2f %%"},
};

} // namespace

ScratchPreferencesControl::ScratchPreferencesControl(zul::INode* parent, StateMap* map)
    : RefcountedStateNode(parent, "Scratching", map)
{
    for (const ScratchValue& v : kValues)
        createProperty(v.name,
                       PreferenceStates::normalized(v.stored, v.minimum, v.maximum, 0.0f, v.format),
                       Observe);
}

ScratchPreferencesControl::~ScratchPreferencesControl() = default;
