// The analyzer's reading of start payloads: the options record and the path, and every payload
// it refuses.
#include "AnalysisRequest.h"

#include <gtest/gtest.h>

namespace {

QByteArray payloadOf(const AnalysisOptions& options, const QByteArray& path)
{
    return options.toBytes() + path;
}

TEST(AnalysisRequest, ReadsOptionsAndUtf8Path)
{
    AnalysisOptions options;
    options.minimumTempo = 70;
    options.maximumTempo = 180;
    options.keyDetection = 0;
    options.keepExistingKey = 1;
    options.force = 0;
    const QString path = QStringLiteral("/media/DEMO/Tracks/Caf\u00e9 \u00e0 deux.flac");
    AnalysisRequest request;
    ASSERT_TRUE(AnalysisRequest::parse(payloadOf(options, path.toUtf8()), request, nullptr));
    EXPECT_EQ(request.path, path);
    EXPECT_EQ(request.options.minimumTempo, 70);
    EXPECT_EQ(request.options.maximumTempo, 180);
    EXPECT_EQ(request.options.keyDetection, 0);
    EXPECT_EQ(request.options.keepExistingKey, 1);
    EXPECT_EQ(request.options.force, 0);
}

TEST(AnalysisRequest, RefusesMalformedPayloads)
{
    AnalysisOptions zero;
    zero.minimumTempo = 0;
    AnalysisOptions inverted;
    inverted.minimumTempo = 150;
    inverted.maximumTempo = 100;
    AnalysisOptions flag;
    flag.force = 2;
    const struct
    {
        const char* what;
        QByteArray payload;
    } cases[] = {
        {"empty", QByteArray()},
        {"options only", AnalysisOptions().toBytes()},
        {"short options", QByteArray("\x3a\0\0\0", 4)},
        {"zero tempo", payloadOf(zero, "/a.wav")},
        {"inverted range", payloadOf(inverted, "/a.wav")},
        {"flag 2", payloadOf(flag, "/a.wav")},
        {"NUL in path", payloadOf(AnalysisOptions(), QByteArray("/a\0b.wav", 8))},
        {"bad UTF-8", payloadOf(AnalysisOptions(), QByteArray("/a\xff\xfe.wav"))},
        {"cut UTF-8", payloadOf(AnalysisOptions(), QByteArray("/a\xc3"))},
    };
    for (const auto& c : cases) {
        AnalysisRequest request;
        request.path = QStringLiteral("unchanged");
        QString error;
        EXPECT_FALSE(AnalysisRequest::parse(c.payload, request, &error)) << c.what;
        EXPECT_FALSE(error.isEmpty()) << c.what;
        EXPECT_EQ(request.path, QStringLiteral("unchanged")) << c.what;
    }
}

} // namespace
