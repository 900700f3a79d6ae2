// The small parts of the track deck control: key names and ratios, the loop-button rules and the
// deck double's track-loaded hook.

#include "didiro/deck/InstantDoubleLoadHook.h"
#include "didiro/deck/KeyNames.h"
#include "didiro/deck/LoopButtonAvailability.h"
#include "didiro/deck/tests/TrackDeckControlFixture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cmath>

using namespace tdc;

TEST(TrackDeckKeys, KeyNameForRatio)
{
    struct Case
    {
        double ratio;
        int mode;
        int display;
        int pitchClass;
        double cents;
        const char* name;
    };
    const std::vector<Case> cases = {
        {1.0, 1, 0, 0, 0.0, "C"},
        {std::pow(2.0, 0.6 / 12.0), 1, 0, 1, -40.0, "C#"},
        {std::pow(2.0, 0.4999 / 12.0), 1, 0, 0, 49.99, "C"}, // up to one half: the lower key
        {std::pow(2.0, 0.5 / 12.0), 1, 0, 0, 50.0, "C"},     // one half itself too
        {std::pow(2.0, 0.5001 / 12.0), 1, 0, 1, -49.99, "C#"},
        {std::pow(2.0, 9.0 / 12.0), 2, 0, 9, 0.0, "Am"},
        {std::pow(2.0, 1.0 / 12.0), 1, 1, 1, 0.0, "Db"},
        {1.0, 1, 3, 0, 0.0, "8B"},
        {1.0, 1, 4, 0, 0.0, ""}, // no key display
        {1.0, 0, 0, 0, 0.0, ""}, // no key mode
    };
    for (const Case& c : cases) {
        const deckkeys::KeyName k = deckkeys::keyNameForRatio(c.ratio, c.mode, c.display);
        EXPECT_EQ(k.pitchClass, c.pitchClass) << c.ratio;
        EXPECT_NEAR(k.cents, c.cents, 1e-5) << c.ratio;
        EXPECT_EQ(k.name, QString::fromLatin1(c.name)) << c.ratio << " " << c.display;
    }
    // A ratio that is no ratio gives nothing.
    EXPECT_TRUE(deckkeys::keyNameForRatio(0.0, 1, 0).name.isEmpty());
    EXPECT_TRUE(deckkeys::keyNameForRatio(std::nan(""), 1, 0).name.isEmpty());
}

TEST(TrackDeckKeys, KeyNamesParseInEveryNotation)
{
    EXPECT_EQ(deckkeys::getKeyIndex(QStringLiteral("C")), 0);
    EXPECT_EQ(deckkeys::getKeyIndex(QStringLiteral("am")), 1);
    EXPECT_EQ(deckkeys::getKeyIndex(QStringLiteral("8A")), 1);
    EXPECT_EQ(deckkeys::getKeyIndex(QStringLiteral("Bbm")), deckkeys::getKeyIndex("A#m"));
    EXPECT_EQ(deckkeys::getKeyIndex(QStringLiteral("H#")), -1);
    EXPECT_EQ(deckkeys::getKeyIndex(QString()), -1);
}

TEST(LoopButtonAvailability, LoopInIsUnavailableNearTheEdgeInThePlayDirection)
{
    const double rate = 44100.0, length = 441000.0;
    const double e = 44100.0 * 0.375;
    EXPECT_TRUE(LoopButtonAvailability::isNearTrackEdge(length - e + 1, false, rate, length));
    EXPECT_FALSE(LoopButtonAvailability::isNearTrackEdge(length - e - 1, false, rate, length));
    EXPECT_FALSE(LoopButtonAvailability::isNearTrackEdge(e - 1, false, rate, length));
    EXPECT_TRUE(LoopButtonAvailability::isNearTrackEdge(e - 1, true, rate, length));
    EXPECT_FALSE(LoopButtonAvailability::isNearTrackEdge(length - 1, true, rate, length));
}

TEST(LoopButtonAvailability, LoopOutFollowsAPendingLoopIn)
{
    const double rate = 44100.0, t = 44100.0 / 8.0;
    LoopButtonState s;
    s.in = 100000.0;
    s.inSet = true;
    // Playing past the in point arms the loop-in and offers "LoopOut".
    LoopButtonAvailability::updateLoopOutAvailability(s, 100001.0, rate);
    EXPECT_TRUE(s.loopInPending);
    EXPECT_TRUE(s.loopOutEditable);
    // Moving back a little keeps it; more than an eighth of a second before the in point disarms.
    LoopButtonAvailability::updateLoopOutAvailability(s, 100000.0 - t + 1, rate);
    EXPECT_TRUE(s.loopInPending);
    EXPECT_TRUE(s.loopOutEditable);
    LoopButtonAvailability::updateLoopOutAvailability(s, 100000.0 - t - 1, rate);
    EXPECT_FALSE(s.loopInPending);
    EXPECT_FALSE(s.loopOutEditable);
}

TEST(LoopButtonAvailability, AFilledLoopOffersLoopOutOnlyInside)
{
    LoopButtonState s;
    s.in = 1000.0;
    s.out = 5000.0;
    s.inSet = s.outSet = true;
    LoopButtonAvailability::updateLoopOutAvailability(s, 3000.0, 44100.0);
    EXPECT_TRUE(s.loopOutEditable);
    LoopButtonAvailability::updateLoopOutAvailability(s, 6000.0, 44100.0);
    EXPECT_FALSE(s.loopOutEditable);
    // The out-reveal rule offers it past its position while playing forwards.
    LoopButtonState r;
    r.outRevealEnabled = true;
    r.outRevealPosition = 2000.0;
    LoopButtonAvailability::updateLoopOutAvailability(r, 2500.0, 44100.0);
    EXPECT_TRUE(r.loopOutEditable);
    r.playsBackwards = true;
    LoopButtonAvailability::updateLoopOutAvailability(r, 2500.0, 44100.0);
    EXPECT_FALSE(r.loopOutEditable);
}

TEST(InstantDoubleLoadHook, FinishesOnlyForThePendingTrack)
{
    ControlFixture f;
    const QString wav = f.writeWav(QStringLiteral("d.wav"), makeSine(220.0, 1.0, 44100));
    zul::refptr<ITrackData> base = f.factory->createTrackData(wav);
    auto* track = static_cast<TaggedTrackData*>(base.get());
    track->setUri(QStringLiteral("net://unit/d.wav"));

    int finished = 0;
    auto hook = zul::make_ref<InstantDoubleLoadHook>(
        [&finished](const zul::refptr<ITrackData>&) { ++finished; });
    hook->onTrackLoaded(base); // nothing pending
    hook->setPendingUri(QStringLiteral("net://unit/other.wav"));
    hook->onTrackLoaded(base); // another track
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 0);
    hook->setPendingUri(QStringLiteral("net://unit/d.wav"));
    hook->onTrackLoaded(base);
    EXPECT_EQ(finished, 0); // queued, not called at once
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);

    // Wired as the deck's instant double: a load hands the track over.
    f.control().setInstantDoubleControl(hook);
    hook->setPendingUri(QString());
    ASSERT_TRUE(f.load(wav));
    QCoreApplication::processEvents();
    EXPECT_EQ(finished, 1);
}
