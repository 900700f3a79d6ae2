// EDeck: a deck of the didiro by its position, as queued signals and variants carry it (the
// number of the deck less one; EDeckNone for no deck). Any thread.
#pragma once

#include <QMetaType>

enum EDeck : int {
    EDeckNone = -1,
    EDeck1 = 0,
    EDeck2 = 1,
    EDeck3 = 2,
    EDeck4 = 3,
};

Q_DECLARE_METATYPE(EDeck)
