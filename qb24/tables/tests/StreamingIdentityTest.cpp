// The streaming URI texts: which paths count as streamed, and the service name taken out of a URI
// built from its parts, track ids with slashes included.
#include "tables/StreamingIdentity.h"

#include <gtest/gtest.h>

namespace {

TEST(StreamingIdentity, RecognisesTheSchemeExactlyAndTakesOutTheServiceName)
{
    EXPECT_EQ(QString::fromLatin1(tables::kStreamingScheme).size(), 12);
    EXPECT_EQ(QString::fromLatin1(tables::kNullUuidText).size(), 36);
    const struct
    {
        const char* path;
        bool streamed;
        const char* service;
    } cases[] = {
        {"streaming://Wavecloud/Track/123", true, "Wavecloud"},
        {"streaming://Wavecloud/Track/12/34/56", true, "Wavecloud"},
        {"streaming://Wavecloud", true, "Wavecloud"},
        {"streaming:///Track/1", true, ""},
        {"Streaming://Wavecloud/Track/123", false, ""},
        {"/media/DRIVE/streaming://x/Track/1", false, ""},
        {"file:///media/DRIVE/a.wav", false, ""},
        {"net://{1}/DRIVE/a.wav", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(tables::isStreamingUri(path), c.streamed) << c.path;
        EXPECT_EQ(tables::streamingServiceName(path), QString::fromUtf8(c.service)) << c.path;
    }
    const QString built = tables::streamingTrackUri(QStringLiteral("Wavecloud"),
                                                    QStringLiteral("a/b"));
    EXPECT_EQ(built, QStringLiteral("streaming://Wavecloud/Track/a/b"));
    EXPECT_EQ(tables::streamingServiceName(built), QStringLiteral("Wavecloud"));
}

} // namespace
