// ElastiqueStage: the stretched source of a fader: the ElastiqueReader it owns, the speed the
// fader plays it at, the pitch (written by the time-stretching modifier together with the
// reader's requested pitch) and the input position of the reader's last reset. Plain record,
// audio thread.
#pragma once

#include "didiro/stream/ElastiqueReader.h"

#include <memory>

struct ElastiqueStage
{
    explicit ElastiqueStage(std::unique_ptr<ElastiqueReader> stretchReader)
        : reader(std::move(stretchReader))
    {}

    std::unique_ptr<ElastiqueReader> reader;
    double speed = 1.0;
    double pitch = 1.0;
    double resetPosition = 0.0;
};
