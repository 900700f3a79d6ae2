// The scrolling waveform item: its properties and notifications, the beat list it draws from, the
// rows of a waveform tile, and what it draws on a real OpenGL scene graph (under Xvfb): a
// generated track's loud sections, its silent ones and its beat lines at a known zoom.
#include "views/BeatListEntry.h"
#include "views/PositionAnimationNode.h"
#include "views/WaveFormItem.h"
#include "views/WaveFormPositionItem.h"
#include "views/WaveformCurves.h"

#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/LockFreeRingBuffer.h"
#include "statemap/tree/BrellixStateMap.h"
#include "testsupport/EventLoopWait.h"
#include "testsupport/RunOnDisplay.h"

#include <QQuickWindow>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using qbtest::runOnDisplay;

constexpr double kRate = 44100.0;
constexpr double kSamplesPerPoint = 441.0; // 100 points a second

// A track of `seconds` whose high-resolution waveform is full scale inside the loud ranges
// (in points) and 0 elsewhere, complete, with a 120 BPM grid over its length.
zul::refptr<FileTrackData> generatedTrack(int seconds, std::vector<std::pair<int, int>> loud)
{
    auto track = zul::make_ref<FileTrackData>(QStringLiteral("/generated.wav"), nullptr);
    auto waveform = track->highResolutionWaveformData();
    const int points = int(seconds * kRate / kSamplesPerPoint);
    waveform->samplesPerBlock = kSamplesPerPoint;
    waveform->totalBlocks = uint32_t(points);
    waveform->blocks.resize(size_t(points));
    for (const auto& range : loud) {
        for (int i = range.first; i < range.second && i < points; ++i) {
            for (auto& band : waveform->blocks[size_t(i)].bands)
                band = 255;
        }
    }
    for (auto& band : waveform->maximum.bands)
        band = 255;
    track->setInitialGrid(BeatGrid::createForTrack(kRate, seconds * kRate));
    return track;
}

TEST(WaveFormItemTest, WritesNotifyAsTheirPropertyRules)
{
    struct Case
    {
        const char* property;
        QVariant value;
        const char* signal;
        int emitted;
    };
    const Case cases[] = {
        // Unconditional stores notify on the same value too.
        {"zoom", 1.0f, SIGNAL(zoomChanged()), 1},
        {"amountOfSecondsVisible", 20.0f, SIGNAL(amountOfSecondsVisibleChanged()), 1},
        {"zeroPosition", 0.5f, SIGNAL(zeroPositionChanged()), 1},
        // Compared stores do not.
        {"useShaderForWaveform", true, SIGNAL(useShaderForWaveformChanged()), 0},
        {"useShaderForWaveform", false, SIGNAL(useShaderForWaveformChanged()), 1},
        {"heightLowColor", QColor::fromRgbF(0, 0, 0.4, 0.8), SIGNAL(heightLowColorChanged()), 0},
        {"colorHighColor", QColor(Qt::red), SIGNAL(colorHighColorChanged()), 1},
        {"beatColor", QColor(Qt::gray), SIGNAL(beatColorChanged()), 0},
        {"anchorColor", QColor(Qt::red), SIGNAL(anchorColorChanged()), 1},
        {"beatGridMarkerWidth", 1.0f, SIGNAL(beatGridMarkerWidthChanged()), 0},
        {"beatGridMarkerSmoothPower", 3.0f, SIGNAL(beatGridMarkerSmoothPowerChanged()), 1},
        {"disableUpdates", true, SIGNAL(disableUpdatesChanged(bool)), 1},
        {"beatMeasureRotated", false, SIGNAL(beatMeasureRotatedChanged(bool)), 0},
        {"pixelPerTileTexture", 1024, SIGNAL(pixelPerTileTextureChanged()), 0},
    };
    for (const Case& c : cases) {
        WaveFormItem item;
        QSignalSpy spy(&item, c.signal);
        ASSERT_TRUE(item.setProperty(c.property, c.value)) << c.property;
        EXPECT_EQ(spy.count(), c.emitted) << c.property << " " << c.value.toString().toStdString();
        EXPECT_EQ(item.property(c.property), c.value) << c.property;
    }
}

TEST(WaveFormItemTest, ZeroPositionMovesTheLinesAndTilePointsFollowTheTexture)
{
    WaveFormItem item;
    QSignalSpy now(&item, &WaveFormItem::nowLinePositionChanged);
    item.setZeroPosition(0.25f);
    EXPECT_FLOAT_EQ(item.nowLinePosition(), 0.25f);
    EXPECT_FLOAT_EQ(item.slipPosition(), 0.25f);
    item.setZeroPosition(0.25f);
    EXPECT_EQ(now.count(), 1);

    EXPECT_EQ(item.tilePoints(), 976);
    item.setPixelPerTileTexture(512);
    EXPECT_EQ(item.tilePoints(), 464);
    item.setPixelPerTileTexture(1024);
    EXPECT_EQ(item.tilePoints(), 976);
    // Before a frame had track data there is no scale: 0, not a fault.
    EXPECT_EQ(item.sampleLengthToPixelLength(44100), 0);
}

TEST(WaveFormItemTest, TrackDataIsHeldOnceAndItsGridBecomesTheBeatList)
{
    WaveFormItem item;
    auto track = generatedTrack(10, {});
    QSignalSpy changed(&item, &WaveFormItem::trackDataChanged);
    item.setTrackData(track.get());
    item.setTrackData(track.get());
    EXPECT_EQ(changed.count(), 1);
    // 120 BPM over 10 s: beats 0 .. 20, one every 22050 samples.
    std::vector<BeatListEntry> list = item.beatList();
    ASSERT_EQ(list.size(), 21u);
    EXPECT_DOUBLE_EQ(list[5].samplePosition, 5 * 22050.0);
    EXPECT_EQ(list[4].beatInBar, 0);
    EXPECT_EQ(list[4].barNumber, 2);

    // A new grid reaches the list through the track's signal.
    track->setBeatGrid(BeatGrid::createForTrack(kRate, 5 * kRate), true);
    EXPECT_EQ(item.beatList().size(), 11u);

    // Null releases the track and empties the list; the old track no longer reaches the item.
    item.setTrackData(nullptr);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_TRUE(item.beatList().empty());
    track->setBeatGrid(BeatGrid::createForTrack(kRate, 10 * kRate), true);
    EXPECT_TRUE(item.beatList().empty());
}

TEST(WaveFormItemTest, BeatListRunsPastTheLastAnchorToTheTrackEnd)
{
    // Anchors cover the first two seconds only (beat 4 at 2 s is the last one).
    BeatAnchorCollection::Anchors anchors = {
        {-88200.0, -4, 4, 0}, {0.0, 0, 4, 0}, {88200.0, 4, 1, 0}};
    BeatGrid grid(BeatAnchorCollection(anchors), kRate, 10 * kRate, true);
    struct Case
    {
        double cue;
        int index;
        double sample;
        int beatInBar;
        int64_t bar;
        bool anchor;
    };
    const Case cases[] = {
        {0.0, 0, 0.0, 0, 1, true},           // the grid's second anchor
        {0.0, 4, 88200.0, 0, 2, true},       // the last anchor
        {0.0, 5, 110250.0, 1, 2, false},
        {0.0, 20, 441000.0, 0, 6, false},    // the track's end, far past the last anchor
        {88200.0, 0, 0.0, 0, -1, true},      // bars count from the cue: before it negative
        {88200.0, 4, 88200.0, 0, 1, true},
    };
    for (const Case& c : cases) {
        const auto list = BeatListEntry::buildList(grid, 10 * kRate, c.cue);
        ASSERT_EQ(list.size(), 21u);
        const BeatListEntry& e = list[size_t(c.index)];
        EXPECT_DOUBLE_EQ(e.samplePosition, c.sample) << c.index;
        EXPECT_EQ(e.beatInBar, c.beatInBar) << c.index;
        EXPECT_EQ(e.barNumber, c.bar) << c.index << " cue " << c.cue;
        EXPECT_EQ(e.anchor, c.anchor) << c.index;
    }
    EXPECT_TRUE(BeatListEntry::buildList(grid, 0.0, 0.0).empty());
}

TEST(WaveFormItemTest, TileRowsCarryMarginsGainsAndStopAtTheLastPoint)
{
    WaveFormItem item;
    std::vector<WaveformBlockRms> points(1100);
    for (size_t i = 0; i < points.size(); ++i)
        points[i].bands[0] = uint8_t(i % 200);
    points[0].bands[3] = 100;
    const float unity[6] = {1, 1, 1, 1, 1, 1};
    QImage height(1024, 1, QImage::Format_ARGB32);
    QImage colour(1024, 1, QImage::Format_ARGB32);

    // First tile: the left margin repeats point 0.
    item.fillBlockTextureRows(0, 1100, points.data(), unity, height, colour);
    for (int x : {0, 24})
        EXPECT_EQ(qBlue(colour.pixel(x, 0)), 100) << x;
    EXPECT_EQ(qBlue(height.pixel(30, 0)), 6);
    EXPECT_EQ(qAlpha(height.pixel(1023, 0)), 255);

    // Last tile: 100 points left, 124 pixels written, the rest transparent.
    item.fillBlockTextureRows(1000, 1100, points.data(), unity, height, colour);
    EXPECT_EQ(qAlpha(height.pixel(123, 0)), 255);
    EXPECT_EQ(qBlue(height.pixel(24, 0)), int(1000 % 200));
    EXPECT_EQ(height.pixel(124, 0), 0u);
    EXPECT_EQ(colour.pixel(1023, 0), 0u);

    // Gains scale and clip at full scale.
    const float doubled[6] = {2, 1, 1, 1, 1, 1};
    item.fillBlockTextureRows(0, 1100, points.data(), doubled, height, colour);
    EXPECT_EQ(qBlue(height.pixel(24 + 50, 0)), 100);
    EXPECT_EQ(qBlue(height.pixel(24 + 150, 0)), 255);
}

TEST(WaveFormItemTest, ToneCurvesHaveTheirScalesAndShapes)
{
    const WaveformCurves curves;
    struct Case
    {
        int curve;
        double scale, shape;
    };
    const Case cases[] = {
        {0, 1.1033162, 1.373611}, {1, 1.2597953, 2.8646}, {2, 3.778331, 3.8713293},
        {3, 1.855026, 0.52591}};
    for (const Case& c : cases) {
        auto expected = [&](int i) {
            return c.scale * (std::exp(c.shape * i / 99.0) - 1.0) / (std::exp(c.shape) - 1.0);
        };
        EXPECT_NEAR(curves.value(c.curve, 0.0f), 0.0, 1e-6) << c.curve;
        EXPECT_NEAR(curves.value(c.curve, 0.5f), expected(49), 2e-3) << c.curve;
        EXPECT_NEAR(curves.value(c.curve, 1.0f), c.scale, 1e-4) << c.curve;
    }
    // The rows take mid and high bands through them, clipped at full scale.
    WaveFormItem item;
    std::vector<WaveformBlockRms> points(10);
    points[0].bands[1] = 128;
    points[0].bands[2] = 255;
    const float unity[6] = {1, 1, 1, 1, 1, 1};
    QImage height(1024, 1, QImage::Format_ARGB32);
    QImage colour(1024, 1, QImage::Format_ARGB32);
    item.fillBlockTextureRows(0, 10, points.data(), unity, height, colour);
    EXPECT_EQ(qGreen(height.pixel(24, 0)), int(std::lround(curves.value(0, 128 / 255.0f) * 255)));
    EXPECT_EQ(qRed(height.pixel(24, 0)), 255);
}

TEST(WaveFormItemTest, GainsNormaliseByTheMaximumOnlyOnceComplete)
{
    WaveformData<WaveformBlockRms> waveform;
    waveform.totalBlocks = 2;
    waveform.blocks.resize(1);
    waveform.maximum.bands[0] = 51;
    float gains[6];
    WaveFormItem::blockRowGains(waveform, gains);
    EXPECT_FLOAT_EQ(gains[0], 1.0f);
    waveform.blocks.resize(2);
    WaveFormItem::blockRowGains(waveform, gains);
    EXPECT_FLOAT_EQ(gains[0], 5.0f);
    // A band that stayed silent is not divided by 0: it gets no height.
    EXPECT_FLOAT_EQ(gains[1], 0.0f);
}

// Waits until `done` holds for a grab of the window; the last grab is left in `image`.
bool grabUntil(QQuickWindow& window, QImage& image, const std::function<bool(const QImage&)>& done)
{
    return qbtest::processEventsUntil(
        [&] {
            image = window.grabWindow();
            return !image.isNull() && done(image);
        },
        30000);
}

bool isBlack(QRgb pixel)
{
    return qRed(pixel) < 8 && qGreen(pixel) < 8 && qBlue(pixel) < 8;
}

TEST(WaveFormItemTest, DrawsLoudSectionsAndBeatLinesWhereTheTrackPutsThem)
{
    if (!runOnDisplay("WaveFormItemTest.DrawsLoudSectionsAndBeatLinesWhereTheTrackPutsThem"))
        return;
    // The deck's position ring, as the deck publishes it.
    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    map->setIdleThread(QThread::currentThreadId());
    zul::refptr<Property> positionProperty = map->getProperty("/Private/Deck1/SamplePosition");
    positionProperty->set(LockFreeRingBuffer::makeState(), true);
    zul::refptr<QObjProperty> wrapper(new QObjProperty(positionProperty, nullptr));

    struct Section
    {
        int from, to;
        bool loud;
    };
    struct Beat
    {
        int x;
        QRgb colour;
    };
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0);
    struct Case
    {
        const char* name;
        double playSeconds; // < 0: no position item
        std::vector<Section> sections;
        std::vector<Beat> beats;
    };
    // 10 s: loud 0-2 s and 4-6 s, silent elsewhere; 10 s on 1000 pixels is one point a pixel and
    // the play position is drawn at the left edge. Beats every 50 pixels, every fourth green.
    const Case cases[] = {
        {"at the start",
         -1.0,
         {{3, 197, true}, {203, 397, false}, {403, 597, true}, {603, 997, false}},
         {{250, red}, {300, red}, {650, red}, {800, green}, {900, red}}},
        {"played to 5 s",
         5.0,
         // 4-6 s now lies at 0-100 pixels; past the track's end (500) nothing is drawn.
         {{3, 97, true}, {103, 497, false}, {503, 997, false}},
         {{150, red}, {300, green}, {350, red}, {450, red}}},
    };
    auto nearBeat = [](int x) { return x % 50 <= 2 || x % 50 >= 48; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto track = generatedTrack(10, {{0, 200}, {400, 600}});
        QQuickWindow window;
        window.setColor(Qt::black);
        window.resize(1000, 200);
        auto* position = new WaveFormPositionItem(window.contentItem());
        position->setSize(QSizeF(1, 1));
        auto* item = new WaveFormItem(window.contentItem());
        item->setSize(QSizeF(1000, 200));
        item->setAmountOfSecondsVisible(10.0f);
        item->setZeroPosition(0.0f);
        item->setBeatGridMarkerWidth(2.0f);
        item->setBeatColor(Qt::red);
        item->setDownBeatColor(Qt::green);
        item->setAnchorColor(Qt::yellow);
        item->setTrackData(track.get());
        if (c.playSeconds >= 0.0) {
            PositionAnimationNode::Record record;
            record.startPosition = record.endPosition = c.playSeconds * kRate;
            record.clockSeconds = PositionAnimationNode::monotonicRawSeconds() - 1.0;
            record.blockSeconds = 3600.0;
            ASSERT_TRUE(LockFreeRingBuffer::fromState(positionProperty->getState())
                            ->write(&record, sizeof record));
            position->setPositionProperty(wrapper.get());
            item->setPositionItem(position);
        }
        window.show();
        ASSERT_TRUE(qbtest::processEventsUntil([&] { return window.isExposed(); }, 30000));

        QImage image;
        const int loudX = c.sections.front().from + 10;
        ASSERT_TRUE(grabUntil(window, image, [&](const QImage& i) {
            return !isBlack(i.pixel(loudX, 100)) && !isBlack(i.pixel(c.beats.front().x, 100));
        }));
        EXPECT_EQ(item->sampleLengthToPixelLength(44100), 100);

        // The track's end: no beat lines after it.
        const int endX = int((10.0 - std::max(0.0, c.playSeconds)) * 100.0);
        for (const Section& s : c.sections) {
            for (int x = s.from; x <= s.to; ++x) {
                if (nearBeat(x) && x <= endX + 2)
                    continue;
                for (int y : {20, 100, 180})
                    EXPECT_EQ(isBlack(image.pixel(x, y)), !s.loud) << "x " << x << " y " << y;
            }
        }
        // Beat lines in silent stretches, in their colours, and nothing between them.
        for (const Beat& b : c.beats) {
            const QRgb want = b.colour | 0xff000000u;
            EXPECT_TRUE(image.pixel(b.x - 1, 100) == want || image.pixel(b.x, 100) == want)
                << "beat at " << b.x << " shows " << std::hex << image.pixel(b.x, 100);
            EXPECT_TRUE(isBlack(image.pixel(b.x + 25, 100))) << "between beats at " << b.x + 25;
        }
    }
}

TEST(WaveFormItemTest, AZeroZoomOrTimeSpanDrawsNothingAndRecovers)
{
    if (!runOnDisplay("WaveFormItemTest.AZeroZoomOrTimeSpanDrawsNothingAndRecovers"))
        return;
    struct Case
    {
        const char* name;
        std::function<void(WaveFormItem&, float)> set; // the value for "nothing", then 1 or 10
        float good;
    };
    const Case cases[] = {
        {"zoom", [](WaveFormItem& i, float v) { i.setZoom(v); }, 1.0f},
        {"seconds visible", [](WaveFormItem& i, float v) { i.setAmountOfSecondsVisible(v); },
         10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto track = generatedTrack(10, {{0, 1000}});
        QQuickWindow window;
        window.setColor(Qt::black);
        window.resize(1000, 200);
        auto* item = new WaveFormItem(window.contentItem());
        item->setSize(QSizeF(1000, 200));
        item->setAmountOfSecondsVisible(10.0f);
        item->setZeroPosition(0.0f);
        item->setBeatColor(Qt::transparent);
        item->setDownBeatColor(Qt::transparent);
        item->setAnchorColor(Qt::transparent);
        item->setTrackData(track.get());
        window.show();
        ASSERT_TRUE(qbtest::processEventsUntil([&] { return window.isExposed(); }, 30000));
        QImage image;
        auto drawn = [](const QImage& i) { return !isBlack(i.pixel(300, 100)); };
        ASSERT_TRUE(grabUntil(window, image, drawn));
        c.set(*item, 0.0f);
        ASSERT_TRUE(grabUntil(window, image, [](const QImage& i) {
            for (int x = 0; x < i.width(); x += 25) {
                if (!isBlack(i.pixel(x, 100)))
                    return false;
            }
            return true;
        }));
        c.set(*item, c.good);
        EXPECT_TRUE(grabUntil(window, image, drawn));
        // A window that gives up its scene graph while hidden gets the waveform back when shown.
        window.setPersistentSceneGraph(false);
        window.setPersistentOpenGLContext(false);
        window.hide();
        ASSERT_TRUE(qbtest::processEventsUntil([&] { return !window.isExposed(); }, 30000));
        window.show();
        ASSERT_TRUE(qbtest::processEventsUntil([&] { return window.isExposed(); }, 30000));
        EXPECT_TRUE(grabUntil(window, image, drawn));
    }
}

} // namespace
