// Cue and loop markers that another DJ program stores inside audio file tags ("Serato Markers2"
// objects), as the tag reader hands them on. Plain values; any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct SeratoCue
{
    int index = 0;
    uint32_t position = 0; // milliseconds
    uint32_t colour = 0;   // 0x00RRGGBB
    QString name;
};

struct SeratoLoop
{
    uint32_t end = 0; // milliseconds
    int index = 0;
    uint32_t start = 0; // milliseconds
    uint32_t colour = 0;
    QString name;
};

struct SeratoMarkers
{
    std::vector<SeratoCue> cues;
    std::vector<SeratoLoop> loops;
    bool isEmpty() const { return cues.empty() && loops.empty(); }
};

// The forms in which marker data reaches the decoder.
enum class SeratoMarkersForm {
    Object = 0,       // the binary object (ID3v2 GEOB field data after the encoding byte)
    Base64Object = 1, // the binary object, Base64-encoded (MP4 items, "SERATO_MARKERS_V2")
    Payload = 2,      // the Base64 payload alone ("SERATO_MARKERS2" Vorbis comments)
};
