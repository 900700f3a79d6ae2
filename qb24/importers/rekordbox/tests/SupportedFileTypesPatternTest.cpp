// The pattern of the playable file types that the importers filter tracks with.
#include "importers/rekordbox/SupportedFileTypesPattern.h"

#include <gtest/gtest.h>

TEST(SupportedFileTypesPatternTest, PatternAndMatches)
{
    const QRegExp types = SupportedFileTypesPattern::regExp({"mp3", "wav"});
    EXPECT_EQ(types.pattern(), QStringLiteral("(.*mp3$|.*wav$)?$"));
    EXPECT_TRUE(types.exactMatch("/media/USB/Music/a.MP3"));
    EXPECT_TRUE(types.exactMatch("/media/USB/Music/b.wav"));
    EXPECT_FALSE(types.exactMatch("/media/USB/Music/c.flac"));

    const QRegExp dotted = SupportedFileTypesPattern::regExp({".m4a"});
    EXPECT_EQ(dotted.pattern(), QStringLiteral("(.*\\.m4a$)?$"));
    EXPECT_TRUE(dotted.exactMatch("x.m4a"));
    EXPECT_FALSE(dotted.exactMatch("xm4a"));

    const QRegExp any = SupportedFileTypesPattern::regExp({});
    EXPECT_EQ(any.pattern(), QStringLiteral(".*"));
    EXPECT_TRUE(any.exactMatch("anything.at.all"));
}
