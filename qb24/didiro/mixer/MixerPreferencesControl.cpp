#include "didiro/mixer/MixerPreferencesControl.h"

#include "didiro/mixer/PreferenceStates.h"

MixerPreferencesControl::MixerPreferencesControl(zul::INode* parent, StateMap* map)
    : RefcountedStateNode(parent, "", map)
{
    using P = PreferenceStates;
    add("FaderCurve", P::normalized(80.0f / 127.0f, 0.0f, 127.0f, 1.0f, ""), SecondAttribute);
    add("MicTalkoverLevel", P::normalized(1.0f, -40.0f, -20.0f, 1.0f, "%.0f dB"), Persistent);
    add("MicTalkoverResume", P::twoState(true, "Normal", "Fast"), Persistent);
    add("EQType", P::twoState(true, "Isolate", "Norm"), Persistent);
    add("EQHighXO",
        P::list(7, 7,
                {QStringLiteral("1000 Hz"), QStringLiteral("1100 Hz"), QStringLiteral("1300 Hz"),
                 QStringLiteral("1400 Hz"), QStringLiteral("1600 Hz"), QStringLiteral("1800 Hz"),
                 QStringLiteral("2000 Hz"), QStringLiteral("2200 Hz"), QStringLiteral("2500 Hz"),
                 QStringLiteral("2800 Hz"), QStringLiteral("3200 Hz"), QStringLiteral("3600 Hz"),
                 QStringLiteral("4000 Hz"), QStringLiteral("4500 Hz"), QStringLiteral("5000 Hz"),
                 QStringLiteral("5600 Hz"), QStringLiteral("6300 Hz"), QStringLiteral("7100 Hz"),
                 QStringLiteral("8000 Hz")}),
        Persistent);
    add("EQLowXO",
        P::list(7, 7,
                {QStringLiteral("100 Hz"), QStringLiteral("110 Hz"), QStringLiteral("130 Hz"),
                 QStringLiteral("140 Hz"), QStringLiteral("160 Hz"), QStringLiteral("180 Hz"),
                 QStringLiteral("200 Hz"), QStringLiteral("220 Hz"), QStringLiteral("250 Hz"),
                 QStringLiteral("280 Hz"), QStringLiteral("320 Hz"), QStringLiteral("360 Hz"),
                 QStringLiteral("400 Hz"), QStringLiteral("450 Hz"), QStringLiteral("500 Hz"),
                 QStringLiteral("560 Hz"), QStringLiteral("630 Hz"), QStringLiteral("710 Hz"),
                 QStringLiteral("800 Hz")}),
        Persistent);
    add("DualFilterRes", P::normalized(0.6f, 0.0f, 15.0f, 1.0f, "%.0f"), Persistent);
    add("FilterExtremeType", P::twoState(false, "Kill", "Bleed"), Persistent);
    add("HeadphoneGain", P::normalized(0.65f, -10.0f, 10.0f, 1.0f, "%.0f dB"), Persistent);
    add("CueSolo", P::twoState(false, "Off", "On"), Persistent);
    add("NoiseSweepLevel", P::normalized(0.571429f, -20.0f, 15.0f, 1.0f, "%.0f dB"), Persistent);
    add("MasterLimiter", P::normalized(1.0f, 6.0f, 13.0f, 1.0f, "%.0f dB"), Persistent);
    add("RecordingGain", P::normalized(0.5f, -20.0f, 20.0f, 1.0f, "%.0f dB"), Persistent);
}

MixerPreferencesControl::~MixerPreferencesControl() = default;

zul::refptr<Property> MixerPreferencesControl::add(const char* name, const State& initial,
                                                   int flags)
{
    zul::refptr<Property> p = createProperty(name, initial, flags);
    m_properties.emplace_back(name, p);
    return p;
}

void MixerPreferencesControl::resetProperty(const char* name)
{
    for (const auto& entry : m_properties) {
        if (entry.first == name)
            PreferenceStates::setToDefault(entry.second.get());
    }
}

void MixerPreferencesControl::resetToDefaults()
{
    for (const char* name :
         {"MicTalkoverLevel", "MicTalkoverResume", "SendMicAux", "EQType", "EQHighXO", "EQLowXO",
          "DualFilterRes", "FilterExtremeType", "NoiseSweepLevel", "HeadphoneGain", "CueSolo"})
        resetProperty(name);
}
