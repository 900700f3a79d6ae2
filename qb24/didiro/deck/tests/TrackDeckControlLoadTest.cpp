// Loading, unloading and playing through the track deck control: the real property tree, the
// real load worker and TrackDeck, files written by the test.

#include "didiro/deck/tests/TrackDeckControlFixture.h"

#include "didiro/deck/DeckProperties.h"
#include "didiro/events/OtherStackListener.h"
#include "didiro/events/PositionModifierStack.h"
#include "didiro/transport/PlayCueControl.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/TwoStateTranslator.h"

#include <QFileInfo>
#include <QStorageInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace tdc;

namespace {

// Presses and releases a hold button.
void press(ControlFixture& f, const std::string& name, int deck = 0)
{
    f.setOn(name, true, deck);
    f.setOn(name, false, deck);
}

// Presses "PlayPause" at the moment "SongLoading" goes off with "SongLoaded" on, on the thread
// that sets it: a user who sees the track loaded and presses play at once. Counted: made by
// watch() only.
class PressOnLoaded : public Property::Observer, public zul::refcounted
{
public:
    static zul::refptr<PressOnLoaded> watch(ControlFixture& f)
    {
        zul::refptr<PressOnLoaded> watcher(new PressOnLoaded(f));
        f.prop("SongLoading")->addObserver(watcher.get());
        watcher->m_armed = true; // the report of the current state is no load
        return watcher;
    }
    ~PressOnLoaded() override { m_fixture.prop("SongLoading")->removeObserver(this); }
    void stateChanged(Property* property) override
    {
        auto t = property->translatorAs<TwoStateTranslator>();
        if (!m_armed || !t || t->state() || !m_fixture.isOn("SongLoaded"))
            return;
        m_armed = false;
        press(m_fixture, "PlayPause");
    }

private:
    explicit PressOnLoaded(ControlFixture& f) : m_fixture(f) {}
    ControlFixture& m_fixture;
    bool m_armed = false;
};

} // namespace

TEST(TrackDeckControlLoad, TrackNameLoadsTheFileAndFillsItsPropertiesFromTheTags)
{
    ControlFixture f;
    const QString mp3 = f.writeTaggedMp3(QStringLiteral("tagged.mp3"), makeSine(440.0, 3.0, 44100),
                                         QStringLiteral("Night Drive"),
                                         QStringLiteral("The Testers"), QStringLiteral("House"));
    ASSERT_FALSE(mp3.isEmpty());

    ASSERT_TRUE(f.load(mp3));
    EXPECT_EQ(f.text("TrackName"), mp3);
    EXPECT_EQ(f.text("SongName"), QStringLiteral("Night Drive"));
    EXPECT_EQ(f.text("ArtistName"), QStringLiteral("The Testers"));
    EXPECT_EQ(f.text("Genre"), QStringLiteral("House"));
    EXPECT_EQ(f.text("FileName"), QStringLiteral("tagged.mp3"));
    EXPECT_EQ(f.text("Source"), QStringLiteral("File"));
    EXPECT_EQ(f.text("AlbumArtPath"), QStringLiteral("qrc:/AlbumArtPlaceholder.png"));
    EXPECT_TRUE(f.text("MetaDataBPM").isEmpty()); // no tempo tag
    EXPECT_FALSE(f.isOn("SongLoading"));
    EXPECT_FALSE(f.isOn("SongLoadingFailed"));
    // The length is the decoder's (an MP3 of 3 s at 44.1 kHz, without the encoder's padding).
    EXPECT_NEAR(f.integer("TrackLength"), 3 * 44100, 2000);
    EXPECT_EQ(f.text("TrackLengthFormatted"), QStringLiteral("00:03"));
    EXPECT_DOUBLE_EQ(deckprops::doubleValue(zul::refptr<Property>(f.prop("SampleRate"))), 44100.0);
    EXPECT_TRUE(f.control().isTrackLoaded());
    EXPECT_EQ(f.control().loadedPath(), mp3);
    EXPECT_TRUE(f.trackDeck().isTrackLoaded());
    EXPECT_TRUE(f.factory->trackDataFor(mp3)->isLoadedOnDeck());
    // Without a network id the network path is the path itself.
    EXPECT_EQ(f.text("TrackNetworkPath"), mp3);
}

TEST(TrackDeckControlLoad, PlayPausePlaysTheFilesAudioThroughTheDeck)
{
    ControlFixture f;
    const QString wav = f.writeWav(QStringLiteral("sine.wav"), makeSine(440.0, 4.0, 44100));
    ASSERT_TRUE(f.load(wav));

    // Stopped: silence.
    EXPECT_LT(peak(f.render(4096)), 1e-6);

    press(f, "PlayPause");
    f.pump();
    ASSERT_TRUE(f.waitFor([&] { return f.control().isRunning(); }));
    // Render until the decoded audio reaches the output (the streaming threads fill ahead).
    std::vector<float> out;
    ASSERT_TRUE(f.waitFor([&] {
        out = f.render(4096);
        return peak(out) > 0.3;
    }));
    // The next block lies past the fade-in that the first audible one may hold.
    out = f.render(4096);
    EXPECT_NEAR(peak(out), 0.5, 0.05);
    EXPECT_TRUE(f.isOn("PlayPauseLEDState"));
}

TEST(TrackDeckControlLoad, UnloadClearsTheDeck)
{
    ControlFixture f;
    const QString wav = f.writeWav(QStringLiteral("a.wav"), makeSine(220.0, 2.0, 44100));
    ASSERT_TRUE(f.load(wav));
    const int rating = 0;
    (void)rating;

    f.setOn("Unload", true);
    ASSERT_TRUE(f.waitFor([&] { return !f.trackDeck().isTrackLoaded(); }));
    f.waitFor([&] { return f.control().pendingTaskCount() == 0; });
    f.pump();

    EXPECT_FALSE(f.isOn("Unload"));
    EXPECT_FALSE(f.isOn("SongLoaded"));
    EXPECT_FALSE(f.isOn("SongLoadingComplete"));
    EXPECT_TRUE(f.text("TrackName").isEmpty());
    EXPECT_TRUE(f.text("FileName").isEmpty());
    EXPECT_TRUE(f.text("AlbumArtPath").isEmpty());
    EXPECT_FALSE(f.control().hasTrackData());
    EXPECT_TRUE(f.control().loadedPath().isEmpty());
    EXPECT_FALSE(f.factory->trackDataFor(wav)->isLoadedOnDeck());
    // The empty deck is silent.
    EXPECT_LT(peak(f.render(2048)), 1e-6);

    // "Unload" on an empty deck changes nothing (the trigger stays).
    f.setOn("Unload", true);
    f.pump();
    EXPECT_TRUE(f.isOn("Unload"));
    EXPECT_TRUE(f.text("TrackName").isEmpty());
}

TEST(TrackDeckControlLoad, ALoadFailureLeavesTheDeckAsItWas)
{
    struct Case
    {
        const char* name;
        QString file;       // relative to the fixture's folder
        QByteArray content; // written when not empty
        int expectedError;  // -1: "ShowFileLoadError" unchanged
    };
    const std::vector<Case> cases = {
        {"missing file", QStringLiteral("missing.wav"), {}, 3},
        {"no decoder for the content", QStringLiteral("noise.wav"), QByteArray(4096, 'x'), 4},
        // A readable file whose suffix the deck does not accept (the check is by exact suffix).
        {"unsupported suffix", QStringLiteral("tone.WAV"), {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ControlFixture f;
        const QString good = f.writeWav(QStringLiteral("good.wav"), makeSine(330.0, 2.0, 44100));
        ASSERT_TRUE(f.load(good));
        const QString file = f.dir.filePath(c.file);
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(f.dir.writeFile(c.file, c.content));
        } else if (c.file.endsWith(QLatin1String(".WAV"))) {
            ASSERT_FALSE(f.writeWav(c.file, makeSine(330.0, 1.0, 44100)).isEmpty());
        }
        deckprops::setInteger(zul::refptr<Property>(f.prop("ShowFileLoadError")), 0);

        EXPECT_FALSE(f.load(file));
        EXPECT_TRUE(f.isOn("SongLoadingFailed"));
        EXPECT_FALSE(f.isOn("SongLoading"));
        EXPECT_EQ(f.integer("ShowFileLoadError"), c.expectedError < 0 ? 0 : c.expectedError);
        // The previous track stays loaded and named.
        EXPECT_EQ(f.text("TrackName"), good);
        EXPECT_EQ(f.control().loadedPath(), good);
        EXPECT_TRUE(f.trackDeck().isTrackLoaded());
        EXPECT_TRUE(f.isOn("SongLoaded"));
    }
}

TEST(TrackDeckControlLoad, AFailureOnAnEmptyDeckLeavesItEmpty)
{
    ControlFixture f;
    EXPECT_FALSE(f.load(f.dir.filePath(QStringLiteral("nothing-here.mp3"))));
    EXPECT_TRUE(f.isOn("SongLoadingFailed"));
    EXPECT_EQ(f.integer("ShowFileLoadError"), 3);
    EXPECT_TRUE(f.text("TrackName").isEmpty());
    EXPECT_FALSE(f.isOn("SongLoaded"));
    EXPECT_FALSE(f.trackDeck().isTrackLoaded());
}

TEST(TrackDeckControlLoad, ALoadReplacesTheLoadedTrack)
{
    ControlFixture f;
    const QString a = f.writeWav(QStringLiteral("a.wav"), makeSine(220.0, 2.0, 44100));
    const QString b = f.writeWav(QStringLiteral("b.wav"), makeSine(440.0, 3.0, 44100));
    ASSERT_TRUE(f.load(a));
    ASSERT_TRUE(f.load(b));
    f.waitFor([&] { return f.control().pendingTaskCount() == 0; });
    f.pump();

    EXPECT_EQ(f.text("TrackName"), b);
    EXPECT_EQ(f.text("FileName"), QStringLiteral("b.wav"));
    EXPECT_EQ(f.control().loadedPath(), b);
    EXPECT_EQ(f.control().trackData().get(), f.factory->trackDataFor(b).get());
    EXPECT_FALSE(f.factory->trackDataFor(a)->isLoadedOnDeck());
    EXPECT_TRUE(f.factory->trackDataFor(b)->isLoadedOnDeck());
    EXPECT_NEAR(f.integer("TrackLength"), 3 * 44100, 1);
}

TEST(TrackDeckControlLoad, OnlyTheLastOfTwoQuickLoadsEndsLoaded)
{
    ControlFixture f;
    const QString a = f.writeWav(QStringLiteral("first.wav"), makeSine(220.0, 2.0, 44100));
    const QString b = f.writeWav(QStringLiteral("second.wav"), makeSine(440.0, 2.5, 44100));
    f.factory->closeGate();
    f.setText("TrackName", a);
    ASSERT_TRUE(f.factory->waitForWaitingRequest());
    f.setText("TrackName", b);
    f.factory->openGate();

    ASSERT_TRUE(f.waitFor([&] {
        return f.isOn("SongLoaded") && f.control().loadedPath() == b &&
               f.control().pendingTaskCount() == 0;
    }));
    f.pump();
    EXPECT_EQ(f.text("TrackName"), b);
    EXPECT_EQ(f.text("FileName"), QStringLiteral("second.wav"));
    EXPECT_FALSE(f.isOn("SongLoadingFailed"));
    EXPECT_FALSE(f.factory->trackDataFor(a)->isLoadedOnDeck());
}

TEST(TrackDeckControlLoad, TheLoadTimeoutReportsAndDropsTheLateReader)
{
    ControlFixture f;
    const QString a = f.writeWav(QStringLiteral("slow.wav"), makeSine(220.0, 2.0, 44100));
    f.control().setLoadTimeout(50);
    f.factory->closeGate();
    f.setText("TrackName", a);
    ASSERT_TRUE(f.factory->waitForWaitingRequest());
    ASSERT_TRUE(f.waitFor([&] { return f.isOn("SongLoadingFailed"); }));
    EXPECT_EQ(f.integer("ShowFileLoadError"), 7);
    EXPECT_FALSE(f.isOn("SongLoading"));
    EXPECT_TRUE(f.text("TrackName").isEmpty());

    // The reader that comes late is dropped: the deck stays empty.
    f.factory->openGate();
    for (int i = 0; i < 50; ++i)
        f.pump();
    EXPECT_FALSE(f.isOn("SongLoaded"));
    EXPECT_FALSE(f.control().hasTrackData());
    EXPECT_FALSE(f.trackDeck().isTrackLoaded());

    // The deck loads normally afterwards.
    f.control().setLoadTimeout(TrackDeckControl::LoadTimeoutMs);
    EXPECT_TRUE(f.load(a));
}

TEST(TrackDeckControlLoad, AFailedLoadWhileWaitingToPlayDoesNotStartTheNextTrack)
{
    ControlFixture f;
    // A file that exists but holds no audio: the load fails after the track data was made.
    ASSERT_TRUE(f.dir.writeFile(QStringLiteral("junk.wav"), QByteArray(4096, 'j')));
    f.factory->closeGate();
    f.setText("TrackName", f.dir.filePath(QStringLiteral("junk.wav")));
    ASSERT_TRUE(f.factory->waitForWaitingRequest());
    // Play is asked for while the load runs.
    press(f, "PlayPause");
    f.pump();
    f.factory->openGate();
    ASSERT_TRUE(f.waitFor([&] { return f.isOn("SongLoadingFailed"); }));

    const QString wav = f.writeWav(QStringLiteral("next.wav"), makeSine(330.0, 2.0, 44100));
    ASSERT_TRUE(f.load(wav));
    for (int i = 0; i < 5; ++i)
        f.pump();
    EXPECT_FALSE(f.control().isRunning());
    EXPECT_FALSE(f.isOn("PlayPauseLEDState"));
    EXPECT_LT(peak(f.render(4096)), 1e-6);
}

TEST(TrackDeckControlLoad, ATrackNameSetOnAnotherThreadLoadsOnTheIdleThread)
{
    ControlFixture f;
    const QString wav = f.writeWav(QStringLiteral("midi.wav"), makeSine(330.0, 2.0, 44100));
    std::thread midi([&] { f.setText("TrackName", wav); });
    midi.join();
    // Nothing happened on the setting thread: the request waits for the didiro's idle tick.
    EXPECT_FALSE(f.isOn("SongLoading"));
    EXPECT_TRUE(f.text("FileName").isEmpty());
    f.timer->deliverTicks();
    EXPECT_TRUE(f.isOn("SongLoading"));
    EXPECT_EQ(f.text("FileName"), QStringLiteral("midi.wav"));
    EXPECT_TRUE(f.waitFor([&] { return f.isOn("SongLoaded"); }));
}

TEST(TrackDeckControlLoad, KeyLockAndSpeedReachTheDeck)
{
    ControlFixture f;
    const QString wav = f.writeWav(QStringLiteral("k.wav"), makeSine(440.0, 3.0, 44100));
    ASSERT_TRUE(f.load(wav));
    f.pump();
    ASSERT_TRUE(f.control().keyLockState());

    // The first change after construction is swallowed once ("IgnoreNextKeyLockEvent").
    f.setOn("KeyLock", false);
    f.pump();
    EXPECT_FALSE(f.isOn("IgnoreNextKeyLockEvent"));
    EXPECT_TRUE(f.control().keyLockState());
    f.setOn("KeyLock", true);
    f.setOn("KeyLock", false);
    ASSERT_TRUE(f.waitFor([&] { return !f.control().keyLockState(); }));

    // The tempo slider's speed becomes the deck's tempo.
    const double base = f.sliders[0]->baseBpm();
    f.sliders[0]->setSpeed(false, 1.25);
    f.pump();
    f.render(256);
    EXPECT_NEAR(f.trackDeck().currentTempo(), base * 1.25, 1e-6 * base);
}

TEST(TrackDeckControlLoad, ControlChangesMadeWhileATrackLoadsAreNotDropped)
{
    ControlFixture f;
    const QString first = f.writeWav(QStringLiteral("first.wav"), makeSine(440.0, 3.0, 44100));
    const QString second = f.writeWav(QStringLiteral("second.wav"), makeSine(330.0, 3.0, 44100));
    zul::refptr<NormalizedFloatTranslator> slider =
        f.at("/Didiro/Deck1/Speed")->translatorAs<NormalizedFloatTranslator>();
    ASSERT_TRUE(slider);

    // A tempo set while the track loads is the new track's: the load's reset keeps it.
    f.setText("TrackName", first);
    f.pump();
    ASSERT_TRUE(f.isOn("SongLoading"));
    slider->setValue(0.75f, 0u, 0u);
    f.pump();
    const double speed = f.sliders[0]->speed();
    ASSERT_GT(speed, 1.0);
    ASSERT_TRUE(f.waitFor([&] {
        return f.isOn("SongLoaded") && !f.isOn("SongLoading") &&
               f.control().pendingTaskCount() == 0;
    }));
    for (int i = 0; i < 3; ++i)
        f.pump();
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
    EXPECT_DOUBLE_EQ(f.sliders[0]->speed(), speed);
    // Without a change during the load, a new track starts at the neutral tempo again.
    ASSERT_TRUE(f.load(second));
    EXPECT_FLOAT_EQ(slider->value(), slider->defaultValue());

    // A play pressed the moment the deck says the track is loaded plays it.
    zul::refptr<PressOnLoaded> user = PressOnLoaded::watch(f);
    ASSERT_TRUE(f.load(first));
    EXPECT_TRUE(f.waitFor([&] {
        return f.control().playCueControl()->currentMachineState() ==
               PlayPauseCueStutterMachine::PlayingId;
    }));
}

TEST(TrackDeckControlLoad, DecksHoldingTheSameTrackFollowEachOther)
{
    ControlFixture f(DeckSetup(), 2);
    // A follower on each deck, as the deck's beat-grid followers are.
    OtherStackListener follower0(f.trackDeck(0).eventManager(), 2);
    OtherStackListener follower1(f.trackDeck(1).eventManager(), 2);
    const QString wav = f.writeWav(QStringLiteral("shared.wav"), makeSine(330.0, 2.0, 44100));
    ASSERT_TRUE(f.load(wav, 0));
    ASSERT_TRUE(f.load(wav, 1));
    f.pump();
    auto listening = [&](int deck, int other) {
        return (deck == 0 ? follower0 : follower1).isListeningTo(other);
    };
    EXPECT_TRUE(listening(0, 1));
    EXPECT_TRUE(listening(1, 0));

    f.setOn("Unload", true, 1);
    ASSERT_TRUE(f.waitFor([&] { return !f.trackDeck(1).isTrackLoaded(); }));
    EXPECT_FALSE(listening(0, 1));
    EXPECT_FALSE(listening(1, 0));
}

TEST(TrackDeckControlLoad, TheNetworkPathNamesTheDriveOfTheFile)
{
    ControlFixture f;
    const QString wav = f.writeWav(QStringLiteral("net.wav"), makeSine(330.0, 1.0, 44100));
    const QString root = QStorageInfo(QFileInfo(wav).absolutePath()).rootPath();
    f.deviceHost->root = root;
    f.deviceHost->name = QStringLiteral("USB 1");
    f.setPathText("/Network/NetworkId", QStringLiteral("{abc}"));
    ASSERT_TRUE(f.load(wav));
    QString rest = root == QLatin1String("/") ? wav : wav.mid(root.size());
    if (!rest.startsWith(QLatin1Char('/')))
        rest.prepend(QLatin1Char('/'));
    EXPECT_EQ(f.text("TrackNetworkPath"), QStringLiteral("net://abc/USB 1/") + rest);

    // A path on another unit is kept as it is (and refused by the worker as unreadable).
    f.setText("TrackName", QStringLiteral("net://peer/USB 2//a.mp3"));
    f.pump();
    EXPECT_EQ(f.text("TrackNetworkPath"), QStringLiteral("net://peer/USB 2//a.mp3"));
}
