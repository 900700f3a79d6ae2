#include "library/jobs/VtrCompatibilityRules.h"

#include <QStringList>

namespace {

// Base-10; a text that is not a number counts as 0.
int number(const QString& text)
{
    return text.toInt(nullptr, 10);
}

bool formatDetailFits(const QString& type, const QString& detail)
{
    if (detail.isEmpty())
        return true;
    if (type == QLatin1String("MP3"))
        return detail == QLatin1String("3");
    if (type.startsWith(QLatin1String("AIF")))
        return detail != QLatin1String("AIFFC");
    if (type == QLatin1String("M4A"))
        return detail == QLatin1String("AAC");
    return true;
}

bool bitrateFits(const QString& type, const QString& bitrate)
{
    if (bitrate.isEmpty())
        return true;
    const int kbits = number(bitrate);
    if (type == QLatin1String("MP3"))
        return kbits >= 32 && kbits <= 320;
    if (type == QLatin1String("M4A"))
        return kbits >= 64;
    return true;
}

} // namespace

int VtrCompatibilityRules::check(const Properties& p)
{
    if (p.sampleRate.isEmpty() || p.fileType.isEmpty() || p.channels.isEmpty())
        return 0;
    static const QStringList types = {"MP3", "AAC", "M4A", "WAV", "AIF", "AIFF"};
    const int channels = number(p.channels);
    const int bits = number(p.bitsPerSample);
    const bool fits = types.contains(p.fileType) && number(p.sampleRate) == 44100 &&
                      (channels == 1 || channels == 2) &&
                      formatDetailFits(p.fileType, p.formatDetail) &&
                      (p.bitsPerSample.isEmpty() || bits == 16 || bits == 24) &&
                      bitrateFits(p.fileType, p.bitrate);
    return fits ? 1 : 0;
}
