// The track overview: its entries in the texture image, and what it draws on a real OpenGL scene
// graph (under Xvfb) for a track loud in its first half: elapsed colours left of the song
// position, remaining colours right of it, nothing over the silent half.
#include "views/WaveformOverviewItem.h"

#include "didiro/trackdata/tests/FileTrackData.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/RunOnDisplay.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

using qbtest::runOnDisplay;

// A track whose overview holds `count` entries, full scale for the first `loud` ones.
zul::refptr<FileTrackData> overviewTrack(int count, int loud, uint32_t declared)
{
    auto track = zul::make_ref<FileTrackData>(QStringLiteral("/overview.wav"), nullptr);
    auto overview = track->overviewWaveformData();
    overview->totalBlocks = declared;
    overview->blocks.resize(size_t(count));
    for (int i = 0; i < loud && i < count; ++i)
        overview->blocks[size_t(i)] = TriBandRms{{255, 255, 255}};
    overview->maximum = TriBandRms{{255, 255, 255}};
    auto highResolution = track->highResolutionWaveformData();
    for (auto& band : highResolution->maximum.bands)
        band = 255;
    return track;
}

TEST(WaveformOverviewItemTest, EntriesLandInTheirTexelsNormalisedOnlyWhenComplete)
{
    struct Case
    {
        int count;
        uint32_t declared;
        uint8_t overviewMaximum;
        int written;
        int lowOfFirst; // blue byte of texel 0
    };
    const Case cases[] = {
        {1024, 1024, 255, 1024, 255},
        {1000, 1000, 255, 1000, 255},
        {2048, 2048, 255, 1024, 255}, // more than the texture holds: averaged down
        {10, 10, 0, 10, 255},       // a zero maximum: unnormalised
        {10, 20, 255, 10, 255},     // incomplete: unnormalised
    };
    for (const Case& c : cases) {
        WaveformOverviewItem item;
        auto track = overviewTrack(c.count, c.count, c.declared);
        track->overviewWaveformData()->maximum.bands[0] = c.overviewMaximum;
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        EXPECT_EQ(item.writeEntries(*track->overviewWaveformData(),
                                    *track->highResolutionWaveformData(), image),
                  c.written)
            << c.count;
        EXPECT_EQ(qBlue(image.pixel(0, 0)), c.lowOfFirst) << c.count;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << c.count;
    }
    // 2,048 entries, the first half loud: half the texture loud.
    {
        WaveformOverviewItem item;
        auto track = overviewTrack(2048, 1024, 2048);
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(0);
        item.writeEntries(*track->overviewWaveformData(), *track->highResolutionWaveformData(),
                          image);
        EXPECT_EQ(qBlue(image.pixel(31, 15)), 255);
        EXPECT_EQ(qBlue(image.pixel(0, 16)), 0);
    }
    // Normalised: the low band scales to the overview's own maximum.
    WaveformOverviewItem item;
    auto track = overviewTrack(4, 0, 4);
    track->overviewWaveformData()->blocks[1] = TriBandRms{{51, 0, 0}};
    track->overviewWaveformData()->maximum = TriBandRms{{102, 255, 255}};
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    item.writeEntries(*track->overviewWaveformData(), *track->highResolutionWaveformData(), image);
    EXPECT_EQ(qBlue(image.pixel(1, 0)), 128);
}

bool nothingDrawn(QRgb pixel)
{
    return qRed(pixel) < 8 && qGreen(pixel) < 8 && qBlue(pixel) < 8;
}

TEST(WaveformOverviewItemTest, SplitsAtTheSongPositionAndLeavesSilenceClear)
{
    if (!runOnDisplay("WaveformOverviewItemTest.SplitsAtTheSongPositionAndLeavesSilenceClear"))
        return;
    struct Case
    {
        WaveformOverviewItem::DisplayType type;
        int y; // a row every band reaches
    };
    const Case cases[] = {{WaveformOverviewItem::Butterfly, 32},
                          {WaveformOverviewItem::Praline, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.type));
        auto track = overviewTrack(1024, 512, 1024);
        QQuickWindow window;
        window.setColor(Qt::black);
        window.resize(1024, 64);
        auto* item = new WaveformOverviewItem(window.contentItem());
        item->setSize(QSizeF(1024, 64));
        item->setDisplayType(c.type);
        for (auto setter : {&WaveformOverviewItem::setElapsedLowColor,
                            &WaveformOverviewItem::setElapsedMidColor,
                            &WaveformOverviewItem::setElapsedHighColor})
            (item->*setter)(Qt::red);
        for (auto setter : {&WaveformOverviewItem::setRemainingLowColor,
                            &WaveformOverviewItem::setRemainingMidColor,
                            &WaveformOverviewItem::setRemainingHighColor})
            (item->*setter)(Qt::green);
        item->setSongPosition(0.25f);
        item->setTrackData(track.get());
        window.show();
        ASSERT_TRUE(qbtest::processEventsUntil([&] { return window.isExposed(); }, 30000));
        QImage image;
        ASSERT_TRUE(qbtest::processEventsUntil(
            [&] {
                image = window.grabWindow();
                return !image.isNull() && !nothingDrawn(image.pixel(100, c.y));
            },
            30000));
        for (int x : {10, 100, 240}) {
            EXPECT_GT(qRed(image.pixel(x, c.y)), 200) << x;
            EXPECT_LT(qGreen(image.pixel(x, c.y)), 50) << x;
        }
        for (int x : {270, 400, 500}) {
            EXPECT_GT(qGreen(image.pixel(x, c.y)), 200) << x;
            EXPECT_LT(qRed(image.pixel(x, c.y)), 50) << x;
        }
        for (int x : {530, 700, 1000})
            for (int y : {2, 32, 56})
                EXPECT_TRUE(nothingDrawn(image.pixel(x, y))) << x << "," << y;
    }
}

} // namespace
