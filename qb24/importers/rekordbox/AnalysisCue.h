// AnalysisCue: one cue entry of a Rekordbox analysis file pair (".DAT"/".EXT" beside a device
// export), as PDBReader reads it, with the colour table of memory cues, the order in which the
// device import walks the entries and the merge of a pair's two lists. Plain values; any thread.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

struct AnalysisCue
{
    // 0 for a memory cue, otherwise the hot-cue number counted from 1.
    uint32_t hotCue = 0;
    bool isLoop = false;
    bool isMemory = true;
    uint32_t time = 0;     // ms
    uint32_t loopTime = 0; // loop end in ms; 0 unless isLoop
    QString comment;
    // Byte 0 (least significant) a colour code (0: no colour of its own), bytes 1-3 red, green,
    // blue.
    uint32_t color = 0;

    bool operator==(const AnalysisCue& other) const
    {
        return hotCue == other.hotCue && isLoop == other.isLoop && isMemory == other.isMemory &&
               time == other.time && loopTime == other.loopTime && comment == other.comment &&
               color == other.color;
    }
};

// The colour word of a memory cue's colour id (0 for an id not in the table).
uint32_t memoryCueColor(unsigned colorId);
// A colour word from its code and channels.
uint32_t analysisCueColorWord(unsigned code, unsigned red, unsigned green, unsigned blue);

// The colour a colour word with a code other than 0 gives, as 0xAARRGGBB (alpha 255): code 1
// keeps the channels, higher codes lighten them toward white. (A code of 0 means the slot's pad
// palette colour, which the import takes from the state map.)
uint32_t analysisCueCodedColor(uint32_t colorWord);

// Memory entries by time then loop end, before hot cues by number.
bool compareAnalysisCues(const AnalysisCue& a, const AnalysisCue& b);

// Appends to `out` the entries of the basic list, each replaced by its twin of the extended list
// (a hot cue by number, a memory entry by time and loop end); once one entry had a twin, basic
// entries without one are dropped. Extended entries without a basic partner are not taken.
void mergeAnalysisCues(const std::vector<AnalysisCue>& basic,
                       const std::vector<AnalysisCue>& extended, std::vector<AnalysisCue>& out);
