// The VTR6100 playability rules as a table: each rule met and broken once, unknown values where a
// rule needs them, and texts that are not numbers.
#include "library/jobs/VtrCompatibilityRules.h"

#include <gtest/gtest.h>

TEST(VtrCompatibilityRulesTest, EachRuleDecides)
{
    using P = VtrCompatibilityRules::Properties;
    struct Case
    {
        const char* name;
        P properties;
        int expected;
    };
    const std::vector<Case> cases = {
        {"mp3 layer 3 at 320 kbit/s", {"MP3", "44100", "2", "3", "", "320"}, 1},
        {"mp3 above 320 kbit/s", {"MP3", "44100", "2", "3", "", "321"}, 0},
        {"mp3 below 32 kbit/s", {"MP3", "44100", "2", "3", "", "31"}, 0},
        {"mp3 layer 2", {"MP3", "44100", "2", "2", "", "192"}, 0},
        {"mono wav of 24 bits", {"WAV", "44100", "1", "", "24", "2117"}, 1},
        {"wav of 32 bits", {"WAV", "44100", "2", "", "32", ""}, 0},
        {"wav at 48 kHz", {"WAV", "48000", "2", "", "16", ""}, 0},
        {"three channels", {"WAV", "44100", "3", "", "16", ""}, 0},
        {"aiff", {"AIFF", "44100", "2", "", "16", ""}, 1},
        {"aiff-c", {"AIF", "44100", "2", "AIFFC", "16", ""}, 0},
        {"m4a with aac at 64 kbit/s", {"M4A", "44100", "2", "AAC", "", "64"}, 1},
        {"m4a with alac", {"M4A", "44100", "2", "ALAC", "", "700"}, 0},
        {"m4a below 64 kbit/s", {"M4A", "44100", "2", "AAC", "", "63"}, 0},
        {"aac without detail or bitrate", {"AAC", "44100", "2", "", "", ""}, 1},
        {"flac", {"FLAC", "44100", "2", "", "16", ""}, 0},
        {"lower-case type", {"mp3", "44100", "2", "3", "", "128"}, 0},
        {"sample rate unknown", {"MP3", "", "2", "3", "", "128"}, 0},
        {"channels unknown", {"MP3", "44100", "", "3", "", "128"}, 0},
        {"a sample rate that is no number", {"WAV", "44.1k", "2", "", "16", ""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VtrCompatibilityRules::check(c.properties), c.expected);
    }
}
