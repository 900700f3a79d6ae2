// The zoom item over real properties of the state map: the seconds shown and the speed reach its
// observers and, through them, the scrolling waveform's zoom.
#include "views/WaveFormItem.h"
#include "views/WaveFormZoomItem.h"

#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "statemap/qml/QObjProperty.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/BrellixTranslatorFactory.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"
#include "statemap/tree/BrellixStateMap.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

namespace {

class WaveFormZoomItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        map->setIdleThread(QThread::currentThreadId());
        seconds = floatProperty("/Didiro/Deck1/AmountOfSecondsVisible", 6.0f, 1.0f, 60.0f);
        speed = floatProperty("/Didiro/Deck1/Speed", 0.0f, -150.0f, 100.0f);
        active = map->getProperty("/Didiro/Deck1/Slicer/Active");
        active->set(State::makeTwoState(false, false, "Off", "On", false), true);
    }

    zul::refptr<Property> floatProperty(const char* path, float value, float minimum,
                                        float maximum)
    {
        zul::refptr<Property> p = map->getProperty(path);
        const float normalized = (value - minimum) / (maximum - minimum);
        p->set(State::makeNormalizedFloat("%.1f", 0, nullptr, normalized, normalized, minimum,
                                          maximum, 0.0f),
               true);
        return p;
    }
    zul::refptr<QObjProperty> wrap(const zul::refptr<Property>& p)
    {
        return zul::refptr<QObjProperty>(new QObjProperty(p, nullptr));
    }

    zul::refptr<TranslatorFactory> factory{new BrellixTranslatorFactory};
    zul::refptr<StateMap> map{new BrellixStateMap(factory.get())};
    zul::refptr<Property> seconds, speed, active;
};

TEST_F(WaveFormZoomItemTest, SpeedBecomesAFactorHeldWhileFrozen)
{
    WaveFormZoomItem zoom;
    auto wrapper = wrap(speed);
    zoom.setSpeedProperty(wrapper.get());
    const auto translator = speed->translatorAs<NormalizedFloatTranslator>();
    ASSERT_TRUE(translator);
    struct Case
    {
        float percent;
        bool frozen;
        double factor;
        double held;
    };
    const Case cases[] = {
        {8.0f, false, 1.08, 1.0},
        {-100.0f, false, 0.01, 1.0},
        {-150.0f, false, 0.01, 1.0},
        {4.0f, true, 1.04, 1.04},
    };
    for (const Case& c : cases) {
        zoom.zoomState().setFrozen(c.frozen);
        translator->setUnnormalized(c.percent);
        EXPECT_NEAR(zoom.zoomState().speedFactor, c.factor, 1e-6) << c.percent;
        EXPECT_NEAR(zoom.zoomState().heldSpeedFactor, c.held, 1e-6) << c.percent;
    }
}

TEST_F(WaveFormZoomItemTest, TheWaveformFollowsTheSecondsShownAndTheSpeed)
{
    WaveFormZoomItem zoom;
    auto secondsWrapper = wrap(seconds);
    auto speedWrapper = wrap(speed);
    auto activeWrapper = wrap(active);
    QSignalSpy secondsChanged(&zoom, &WaveFormZoomItem::amountOfSecondsVisibleChanged);
    zoom.setAmountOfSecondsVisibleProperty(secondsWrapper.get());
    EXPECT_EQ(secondsChanged.count(), 1);
    EXPECT_DOUBLE_EQ(zoom.zoomState().secondsVisible, 6.0);
    zoom.setSpeedProperty(speedWrapper.get());
    QSignalSpy loop(&zoom, &WaveFormZoomItem::slicerLoopActiveChanged);
    QSignalSpy loopProperty(&zoom, &WaveFormZoomItem::slicerLoopActivePropertyChanged);
    zoom.setSlicerLoopActiveProperty(activeWrapper.get());
    EXPECT_EQ(loop.count(), 1);
    EXPECT_EQ(loopProperty.count(), 1);

    WaveFormItem item;
    item.setZoomItem(&zoom);
    EXPECT_FLOAT_EQ(item.amountOfSecondsVisible(), 6.0f);
    EXPECT_FLOAT_EQ(item.zoom(), 1.0f);
    seconds->translatorAs<NormalizedFloatTranslator>()->setUnnormalized(12.0f);
    speed->translatorAs<NormalizedFloatTranslator>()->setUnnormalized(8.0f);
    EXPECT_FLOAT_EQ(item.amountOfSecondsVisible(), 12.0f);
    EXPECT_FLOAT_EQ(item.zoom(), 1.08f);

    // A replaced zoom item no longer reaches the waveform.
    item.setZoomItem(nullptr);
    seconds->translatorAs<NormalizedFloatTranslator>()->setUnnormalized(20.0f);
    EXPECT_FLOAT_EQ(item.amountOfSecondsVisible(), 12.0f);
}

TEST_F(WaveFormZoomItemTest, TheSlicerLoopFillsTheViewAndLeavingItRestoresTheZoom)
{
    zul::refptr<Property> start = map->getProperty("/Didiro/Deck1/Slicer/LoopStart");
    start->set(State::makeDouble(8.0), true);
    zul::refptr<Property> length = map->getProperty("/Didiro/Deck1/Slicer/LoopLength");
    length->set(State::makeDouble(4.0), true);
    auto secondsWrapper = wrap(seconds), speedWrapper = wrap(speed), activeWrapper = wrap(active),
         startWrapper = wrap(start), lengthWrapper = wrap(length);
    speed->translatorAs<NormalizedFloatTranslator>()->setUnnormalized(0.0f);
    WaveFormZoomItem zoom;
    zoom.setAmountOfSecondsVisibleProperty(secondsWrapper.get());
    zoom.setSpeedProperty(speedWrapper.get());
    zoom.setSlicerLoopStartProperty(startWrapper.get());
    zoom.setSlicerLoopLengthProperty(lengthWrapper.get());
    zoom.setSlicerLoopActiveProperty(activeWrapper.get());

    auto track = zul::make_ref<FileTrackData>(QStringLiteral("/slicer.wav"), nullptr);
    track->setInitialGrid(BeatGrid::createForTrack(44100.0, 60 * 44100.0));
    WaveFormItem item;
    item.setWidth(1000);
    item.setZoomItem(&zoom);
    item.setTrackData(track.get());
    EXPECT_EQ(zoom.trackData(), track.get());
    EXPECT_FLOAT_EQ(item.amountOfSecondsVisible(), 6.0f);
    EXPECT_EQ(item.getSliceLoopIn(0), 0);

    // 4 beats at 120 BPM with 8 beats rendered (x 0.125) at speed 1: the loop's two seconds.
    active->translatorAs<TwoStateTranslator>()->setState(true);
    EXPECT_FLOAT_EQ(item.amountOfSecondsVisible(), 2.0f);
    EXPECT_EQ(item.getSliceLoopIn(0), 8 * 22050);
    EXPECT_EQ(item.getSliceLoopOut(0), 9 * 22050 - 1);
    EXPECT_EQ(item.getSliceLoopIn(2), 10 * 22050);
    // The seconds control is held while the slicer view drives the zoom.
    EXPECT_FALSE(seconds->translatorAs<NormalizedFloatTranslator>()->editable());

    active->translatorAs<TwoStateTranslator>()->setState(false);
    EXPECT_FLOAT_EQ(item.amountOfSecondsVisible(), 6.0f);
    EXPECT_FLOAT_EQ(item.zoom(), 1.0f);
    EXPECT_TRUE(seconds->translatorAs<NormalizedFloatTranslator>()->editable());
    EXPECT_EQ(item.getSliceLoopOut(0), 0);
}

} // namespace
