// Configuration: typed readers of the device configuration ("/Configuration/..." in the state
// map, one text per setting loaded at start-up), telling which features this unit has. Each
// reads the state map again, except the model checks that keep the answer of their first call.
// Any thread that may read the state map.
#pragma once

#include <QString>

class StateMap;

class Configuration
{
public:
    // Unit model names.
    static const QString QB21;
    static const QString QB24;
    static const QString QB31;
    static const QString ZULDJ;
    static const QString RV14;
    static const QString ZidedaZiz;
    static const QString LT05;
    static const QString LT09;

    // The setting as a flag: any text but an empty one, "0" or "false" (any letter case) is true;
    // a missing setting is false.
    static bool flag(StateMap* stateMap, const char* key);

    static bool hasDefaultBufferSize(StateMap* stateMap);
    static unsigned defaultBufferSize(StateMap* stateMap);
    static bool internalMixerMode(StateMap* stateMap);
    static bool hasMixer(StateMap* stateMap);
    static bool preview(StateMap* stateMap);
    static bool limiter(StateMap* stateMap);
    static bool zoneOut(StateMap* stateMap);
    static bool recorder(StateMap* stateMap);
    static bool hasRecorder(StateMap* stateMap) { return recorder(stateMap); }
    static bool autoAnalysisEnabled(StateMap* stateMap);
    static bool vtr6100Support(StateMap* stateMap);
    static bool indicatePlayed(StateMap* stateMap);
    static bool console(StateMap* stateMap);
    static bool player(StateMap* stateMap);
    // Player, or else Console (read only when Player is false).
    static bool isPlayerOrConsole(StateMap* stateMap);
    static bool quantizeIncludesOffState(StateMap* stateMap);
    static bool hideBrowserOnTrackLoad(StateMap* stateMap);
    static bool rampDownTimePerLayer(StateMap* stateMap);
    static bool rampDownTimePerDeck(StateMap* stateMap);
    static bool hasDeckLayers(StateMap* stateMap);
    // 0 when missing or not a decimal number.
    static unsigned numberOfDecks(StateMap* stateMap);
    static bool meter(StateMap* stateMap);
    static bool forceGlobalMaster(StateMap* stateMap);
    static bool lockDeckType(StateMap* stateMap);
    static bool channelVolumeControl(StateMap* stateMap);
    static bool cueChannel(StateMap* stateMap);
    static bool sweepFx(StateMap* stateMap);
    static QString skin(StateMap* stateMap);
    static QString name(StateMap* stateMap);

    // Model checks: the first call's answer is kept for the whole run (isLT09 reads every time).
    static bool isQB31(StateMap* stateMap);
    static bool isZULDJ(StateMap* stateMap);
    static bool isRV14(StateMap* stateMap);
    static bool isZidedaZiz(StateMap* stateMap);
    static bool isLT05(StateMap* stateMap);
    static bool isLT09(StateMap* stateMap);

    // The serial-number digits of this unit, or the wildcard "[0-9A-F]{4}" without a setting.
    static QString deviceSerialTemplateArgument(StateMap* stateMap);
};
