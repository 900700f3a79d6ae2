// VtrCompatibilityRules: whether the VTR6100 controller can play a file, from the audio
// properties its tags report (file type, sample rate, channels, format detail, bit depth,
// bitrate; each a text, empty when the file does not report it). The answer is the track's
// compatibility value: 1 playable, 0 not. Pure functions; any thread.
#pragma once

#include <QString>

class VtrCompatibilityRules
{
public:
    struct Properties
    {
        QString fileType;   // the file name's suffix, upper-cased
        QString sampleRate; // Hz
        QString channels;
        QString formatDetail;  // MP4 "AAC"/"ALAC", AIFF-C "AIFFC", MPEG the layer number
        QString bitsPerSample; // WAV and AIFF only
        QString bitrate;       // kbit/s
    };

    // 1 when every rule holds, else 0 (also when type, sample rate or channels are unknown).
    static int check(const Properties& properties);
};
