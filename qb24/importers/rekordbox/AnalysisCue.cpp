#include "importers/rekordbox/AnalysisCue.h"

#include <algorithm>
#include <array>

uint32_t analysisCueColorWord(unsigned code, unsigned red, unsigned green, unsigned blue)
{
    return (code & 0xffu) | (red & 0xffu) << 8 | (green & 0xffu) << 16 | (blue & 0xffu) << 24;
}

uint32_t memoryCueColor(unsigned colorId)
{
    static const std::array<uint32_t, 9> colors = {
        analysisCueColorWord(0, 0, 0, 0),     analysisCueColorWord(1, 248, 112, 248),
        analysisCueColorWord(1, 248, 0, 0),   analysisCueColorWord(1, 248, 160, 48),
        analysisCueColorWord(1, 248, 227, 48), analysisCueColorWord(1, 0, 224, 0),
        analysisCueColorWord(1, 0, 192, 248), analysisCueColorWord(1, 0, 80, 248),
        analysisCueColorWord(1, 152, 8, 248)};
    return colorId < colors.size() ? colors[colorId] : 0;
}

uint32_t analysisCueCodedColor(uint32_t colorWord)
{
    const unsigned code = colorWord & 0xffu;
    const auto a = static_cast<float>((255.0 - code) / 255.0);
    const float w = (1.0f - a) * 255.0f;
    const auto channel = [&](unsigned shift) {
        const auto product = static_cast<float>((colorWord >> shift & 0xffu) * a);
        return static_cast<uint32_t>(static_cast<unsigned>(w + product) & 0xffu);
    };
    return 0xff000000u | channel(8) << 16 | channel(16) << 8 | channel(24);
}

bool compareAnalysisCues(const AnalysisCue& a, const AnalysisCue& b)
{
    if (a.isMemory && b.isMemory)
        return a.time != b.time ? a.time < b.time : a.loopTime < b.loopTime;
    return a.hotCue < b.hotCue;
}

void mergeAnalysisCues(const std::vector<AnalysisCue>& basic,
                       const std::vector<AnalysisCue>& extended, std::vector<AnalysisCue>& out)
{
    bool matched = false;
    for (const AnalysisCue& entry : basic) {
        const auto twin = std::find_if(extended.begin(), extended.end(), [&](const AnalysisCue& x) {
            if (entry.isMemory)
                return x.isMemory && x.time == entry.time && x.loopTime == entry.loopTime;
            return !x.isMemory && x.hotCue == entry.hotCue;
        });
        if (twin != extended.end()) {
            out.push_back(*twin);
            matched = true;
        } else if (!matched) {
            out.push_back(entry);
        }
    }
}
