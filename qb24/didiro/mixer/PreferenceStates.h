// PreferenceStates: the State builders and configuration reads the preference nodes share, so that
// their property tables stay one line per preference. Pure functions, any thread.
#pragma once

#include "statemap/tree/State.h"

#include <QString>
#include <QStringList>

class Property;
class StateMap;

class PreferenceStates
{
public:
    // TwoState whose value and default are `on`.
    static State twoState(bool on, const char* offLabel, const char* onLabel);
    static State holdButton(const char* offLabel = "Off", const char* onLabel = "On");
    static State list(int index, int defaultIndex, const QStringList& entries);
    // NormalizedFloat stored as `stored` (value and default) over minimum..maximum.
    static State normalized(float stored, float minimum, float maximum, float grid,
                            const char* format, int curve = 0);

    // "/Configuration/<key>" as a flag ("true") or text.
    static bool configurationFlag(StateMap* map, const char* key);
    static QString configurationText(StateMap* map, const char* key);
    static unsigned configurationNumber(StateMap* map, const char* key);
    // Player or, failing that, console unit.
    static bool isPlayerOrConsole(StateMap* map);

    // Whether a change of the property comes from a controller and carries no value change.
    static bool isIgnoredControllerChange(Property* property);
    // Puts the property's translator back to its default value (string lists to their default
    // index, two-states to their default state, floats and integers to their default value).
    static void setToDefault(Property* property);
};
