// Instant doubling on the didiro with two real decks on a real property tree: the subscription to
// other units' remote state (once per unit, dropped when it leaves), the choice of source decks
// from this unit's decks and the mirrored values of other units (hostile deck counts bounded),
// network paths turned into files of this unit's volumes (never outside them), the remote deck
// picker's answers, and a local doubling that plays deck 2's track on deck 1 in phase with it.
#include "didiro/core/InstantDoubleControl.h"
#include "didiro/core/tests/DidiroFixture.h"
#include "didiro/deck/TrackDeckControl.h"
#include "didiro/deck/TrackDeck.h"
#include "didiro/deckcontrol/DeckControl.h"
#include "didiro/events/EventManager.h"
#include "didiro/events/TimeStretchingEvents.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/tests/FileTrackData.h"
#include "statemap/translators/DoubleTranslator.h"
#include "statemap/translators/NormalizedFloatTranslator.h"
#include "statemap/translators/StringTranslator.h"
#include "statemap/tree/State.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QUuid>

#include <cmath>

namespace {

using namespace didirotest;

constexpr int kDoublingRate = 44100;
using Candidate = InstantDoubleControl::SourceCandidate;

// A unit id as "/Network/NetworkId" holds it, and as network paths hold it (no braces).
QString newUnit()
{
    return QUuid::createUuid().toString();
}
QString bare(const QString& unit)
{
    return unit.mid(1, unit.size() - 2);
}

class InstantDoublingTest : public DidiroFixture
{
protected:
    InstantDoublingTest() : DidiroFixture(internalMixer()) {}

    void setString(const std::string& path, const QString& text)
    {
        map->loadState(path, State::makeString(text), true);
    }
    void mirror(const QString& unit, const std::string& path, const char* json)
    {
        setString("/RemoteState/" + unit.toStdString() + "/RemoteProperties" + path,
                  QString::fromUtf8(json));
    }
    InstantDoubleControl& control(int deck) { return *didiro->instantDoubleControls[deck]; }
    void setDouble(const std::string& path, double value)
    {
        map->findProperty(path)->translatorAs<DoubleTranslator>()->setValue(value);
    }
    // A Double, or a NormalizedFloat's unnormalized value.
    double doubleOf(const std::string& path) const
    {
        const zul::refptr<Property> p = map->findProperty(path);
        if (!p)
            return std::nan("");
        if (const auto t = p->translatorAs<DoubleTranslator>())
            return t->value();
        const auto f = p->translatorAs<NormalizedFloatTranslator>();
        return f ? f->unnormalized() : std::nan("");
    }
    // Makes the unit's Register/Unregister properties and collects the paths sent to them.
    void recordRequests(const QString& unit, QStringList* registered, QStringList* unregistered)
    {
        const std::pair<const char*, QStringList*> kinds[] = {{"/Register", registered},
                                                              {"/Unregister", unregistered}};
        for (const auto& kind : kinds) {
            const std::string path = "/RemoteState/" + unit.toStdString() + kind.first;
            setString(path, QString());
            zul::refptr<StringTranslator> t =
                map->findProperty(path)->translatorAs<StringTranslator>();
            QObject::connect(t.get(), &StringTranslator::stringChanged, &context,
                             [t, into = kind.second] { into->append(t->string()); });
        }
    }
    void registerUnit(const QString& unit)
    {
        QStringList sent, dropped;
        recordRequests(unit, &sent, &dropped);
        control(0).noteUnitAdded(unit);
        control(0).doRegistration();
        ASSERT_TRUE(InstantDoubleControl::registeredUnits().contains(unit));
    }
    QObject context;
};

TEST_F(InstantDoublingTest, AUnitIsSubscribedOnceByTheFirstControlAndDroppedWhenItLeaves)
{
    build(kDoublingRate, 256);
    const QString a = newUnit(), b = newUnit(), gone = newUnit();
    QStringList registeredA, unregisteredA, registeredB, unregisteredB;
    recordRequests(a, &registeredA, &unregisteredA);
    recordRequests(b, &registeredB, &unregisteredB);
    const QStringList paths = InstantDoubleControl::remotePropertySet();
    ASSERT_EQ(paths.size(), 60);
    EXPECT_EQ(paths.first(), QStringLiteral("/Didiro/Deck1/Track/TrackNetworkPath"));
    EXPECT_EQ(paths[14], QStringLiteral("/Didiro/Deck2/Track/TrackNetworkPath"));
    EXPECT_EQ(paths.last(), QStringLiteral("/Client/Preferences/Profile/Application/SyncMode"));

    // Both decks' controls hear of A; B comes and goes before the run; a unit without a
    // remote-state node is not registered.
    for (int deck = 0; deck < 2; ++deck)
        control(deck).noteUnitAdded(a);
    control(0).noteUnitAdded(b);
    control(0).noteUnitRemoved(b);
    control(0).noteUnitAdded(gone);
    control(0).doRegistration();
    control(1).doRegistration();
    EXPECT_EQ(registeredA, paths);
    EXPECT_TRUE(registeredB.isEmpty());
    EXPECT_TRUE(unregisteredB.isEmpty());
    QStringList units = InstantDoubleControl::registeredUnits();
    EXPECT_EQ(units.count(a), 1);
    EXPECT_FALSE(units.contains(b));
    EXPECT_FALSE(units.contains(gone));

    // A run with nothing pending sends nothing; A leaving is unregistered path by path.
    control(0).doRegistration();
    EXPECT_EQ(registeredA.size(), 60);
    control(1).noteUnitRemoved(a);
    control(1).doRegistration();
    EXPECT_EQ(unregisteredA, paths);
    EXPECT_FALSE(InstantDoubleControl::registeredUnits().contains(a));
}

TEST_F(InstantDoublingTest, CandidatesAreAnalysedDecksThisUnitCanLoadEachListedOnce)
{
    build(kDoublingRate, 256);
    const QString own = newUnit(), u1 = newUnit(), u2 = newUnit();
    setString("/Network/NetworkId", own);
    // Without the library's current device nothing qualifies.
    EXPECT_TRUE(control(0).candidateDecks().isEmpty());

    const QString device = QStringLiteral("net://") + bare(u1) + QStringLiteral("/DRIVE");
    setString("/Client/Librarian/DevicesController/CurrentDevice", device);
    setString("/Client/Librarian/DevicesController/CurrentDeviceNetworkPath", device);
    setString("/Client/Librarian/StreamingProviders/ActiveProvider", QStringLiteral("Wavecloud"));
    registerUnit(u1);
    registerUnit(u2);
    const QByteArray onDevice =
        "{\"string\":\"net://" + bare(u1).toUtf8() + "/DRIVE/Music/a.wav\"}";
    const QByteArray elsewhere =
        "{\"string\":\"net://" + bare(u1).toUtf8() + "/OTHER/Music/a.wav\"}";
    const char* analysed = R"({"state":true})";
    // A hostile deck count: only decks 1 to 4 are searched.
    mirror(u1, "/Didiro/DeckCount", R"({"value":100000})");
    for (int d = 1; d <= 6; ++d)
        mirror(u1, "/Didiro/Deck" + std::to_string(d) + "/Track/SongAnalyzed",
               d == 3 ? R"({"state":false})" : analysed);
    // 1: a stream of this unit's provider whose file also lies on the device: listed once.
    mirror(u1, "/Didiro/Deck1/Track/TrackUri", R"({"string":"streaming://Wavecloud/Track/7/8"})");
    mirror(u1, "/Didiro/Deck1/Track/TrackNetworkPath", onDevice.constData());
    // 2: a stream of another provider, its file on another drive: not listed.
    mirror(u1, "/Didiro/Deck2/Track/TrackUri", R"({"string":"streaming://Otherwave/Track/1"})");
    mirror(u1, "/Didiro/Deck2/Track/TrackNetworkPath", elsewhere.constData());
    // 3: not analysed; 4: a file on the device; 5 and 6: beyond the bound.
    for (const char* deck : {"/Didiro/Deck3", "/Didiro/Deck4", "/Didiro/Deck5", "/Didiro/Deck6"})
        mirror(u1, std::string(deck) + "/Track/TrackNetworkPath", onDevice.constData());
    // A unit that publishes no deck count is searched for decks 1 to 4; its deck 2 streams from
    // this unit's provider, its deck 3 holds text that is no JSON.
    mirror(u2, "/Didiro/Deck2/Track/SongAnalyzed", analysed);
    mirror(u2, "/Didiro/Deck2/Track/TrackUri", R"({"string":"streaming://Wavecloud/Track/9"})");
    mirror(u2, "/Didiro/Deck3/Track/SongAnalyzed", "state: true");

    const QVector<Candidate> expected = {{u1, 1}, {u1, 4}, {u2, 2}};
    EXPECT_EQ(control(0).candidateDecks(), expected);
    // A negative count skips the unit.
    mirror(u1, "/Didiro/DeckCount", R"({"value":-3})");
    EXPECT_EQ(control(0).candidateDecks(), (QVector<Candidate>{{u2, 2}}));
}

TEST_F(InstantDoublingTest, NetworkPathsOfThisUnitLeadOnlyToExistingFilesInsideAVolume)
{
    const QString own = newUnit();
    ASSERT_TRUE(dir.writeFile(QStringLiteral("Music/a b.wav"), "RIFF"));
    const QString file = QFileInfo(dir.filePath(QStringLiteral("Music/a b.wav"))).canonicalFilePath();
    // Without a device list every volume's device is "(Unknown)"; the file's path from the root.
    const QString onRoot = QStringLiteral("/(Unknown)") + file;
    const struct
    {
        QString path;
        QString expected;
    } cases[] = {
        {QStringLiteral("net://") + bare(own) + onRoot, file},
        {QStringLiteral("/net:/") + own + onRoot, file},
        {QStringLiteral("net://") + bare(own) + QStringLiteral("/(Unknown)") +
             dir.filePath(QStringLiteral("Music/../Music/a b.wav")),
         QString()},
        {QStringLiteral("net://") + bare(own) + QStringLiteral("/(Unknown)") +
             dir.filePath(QStringLiteral("Music/missing.wav")),
         QString()},
        {QStringLiteral("net://") + bare(own) + QStringLiteral("/OTHER") + file, QString()},
        {QStringLiteral("net://") + bare(newUnit()) + onRoot, QString()},
        {QStringLiteral("net://x") + bare(own) + onRoot, QString()},
        {file, QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InstantDoubleControl::localPathForNetworkPath(c.path, own, nullptr), c.expected)
            << c.path.toStdString();
}

TEST_F(InstantDoublingTest, OnlyTheActiveDecksControlTakesAPickerAnswerAndOnlyAValidOne)
{
    build(kDoublingRate, 256);
    const QString own = newUnit(), other = newUnit();
    setString("/Network/NetworkId", own);
    setString("/GUI/Decks/Deck/ActiveDeck", QStringLiteral("2"));
    map->loadState("/Client/Librarian/DevicesController/RemoteDeckPickerContext",
                   State::createIntegerWithValue(1, 0, 2), true);
    const std::string picker = "/Client/Librarian/DevicesController/RemoteDeckPickerInformation";
    const QString valid = QStringLiteral("{\"uuid\":\"%1\",\"deckIndex\":3}").arg(other);
    const struct
    {
        const char* name;
        QString answer;
        bool taken;
    } cases[] = {{"uuid as a number", QStringLiteral(R"({"uuid":5,"deckIndex":1})"), false},
                 {"no deckIndex", QStringLiteral(R"({"uuid":"x"})"), false},
                 {"empty object", QStringLiteral("{}"), false},
                 {"not JSON", QStringLiteral("deck 3"), false},
                 {"deckIndex not a number", QStringLiteral(R"({"uuid":"x","deckIndex":"3"})"), false},
                 {"valid", valid, true}};
    for (const auto& c : cases) {
        control(1).setSource(own, 0);
        setText(picker, c.answer);
        // Consumed by deck 2's control in every case.
        EXPECT_TRUE(text(picker).isEmpty()) << c.name;
        EXPECT_EQ(control(1).sourceUnitId(), c.taken ? other : own) << c.name;
        EXPECT_EQ(control(1).sourceDeck(), c.taken ? 3 : 0) << c.name;
        EXPECT_EQ(control(0).sourceDeck(), 0) << c.name;
    }
    // Deck 1 is not the active deck: an answer waits for the active deck's control.
    setString("/GUI/Decks/Deck/ActiveDeck", QStringLiteral("1 "));
    setText(picker, valid);
    EXPECT_TRUE(text(picker).isEmpty());
    setString("/GUI/Decks/Deck/ActiveDeck", QStringLiteral("3"));
    setText(picker, valid);
    EXPECT_EQ(text(picker), valid);
}

TEST_F(InstantDoublingTest, ALocalDoublingPlaysTheOtherDecksTrackInPhaseWithIt)
{
    const QString file = writeWav(QStringLiteral("noise.wav"), makeNoise(20.0, kDoublingRate));
    build(kDoublingRate, 256);
    const QString own = newUnit();
    setString("/Network/NetworkId", own);
    ASSERT_TRUE(load(file, 1));
    ASSERT_TRUE(isOn(deckPath(1, "Track/SongAnalyzed")));
    const QString networkPath = text(deckPath(1, "Track/TrackNetworkPath"));
    ASSERT_FALSE(networkPath.isEmpty());
    // The library shows the drive of the file.
    setString("/Client/Librarian/DevicesController/CurrentDevice",
              QStorageInfo(file).rootPath());
    setString("/Client/Librarian/DevicesController/CurrentDeviceNetworkPath",
              networkPath.left(networkPath.indexOf(QLatin1Char('/'), 44)));
    pressPlayPause(1);
    render(kDoublingRate); // deck 2 plays for a second

    EXPECT_EQ(control(0).candidateDecks(), (QVector<Candidate>{{own, 2}}));
    setOn(deckPath(0, "InstantDouble/Sync"), true);
    ASSERT_TRUE(waitFor([&] {
        return !isOn(deckPath(0, "InstantDouble/Sync")) && isOn(deckPath(0, "PlayState")) &&
               !control(0).isPositionWaitingForPlay() &&
               control(0).request().state.load() == InstantDoubleControl::None;
    }));
    EXPECT_EQ(text(deckPath(0, "Track/TrackName")), QFileInfo(file).canonicalFilePath());
    EXPECT_EQ(control(0).sourceDeck(), 2);
    EXPECT_TRUE(control(0).isSourcePlaying());
    render(4 * 256);
    // Both decks play the same audio at the same place.
    const double first = InstantDoubleControl::positionOf(didiro->deckControls[0]->beatInfo());
    const double second = InstantDoubleControl::positionOf(didiro->deckControls[1]->beatInfo());
    EXPECT_GT(first, kDoublingRate);
    // The copy plays where the source plays: the jump lands on the source's sample (within the
    // rounding of the grid's beat position), read at most one 256-frame block apart.
    EXPECT_LE(std::abs(first - second), 256.0 + 2.0) << first << " " << second;
}

} // namespace

namespace {

// A doubling from another unit whose deck 1 plays a file of this unit's own drive (mirrored
// values as the remote-state adapter writes them); the unit publishes no beat-info node here.
class RemoteDoublingTest : public InstantDoublingTest
{
protected:
    void SetUp() override
    {
        file = writeWav(QStringLiteral("noise.wav"), makeNoise(20.0, kDoublingRate));
        build(kDoublingRate, 256);
        setString("/Network/NetworkId", own);
        setString("/Client/Librarian/DevicesController/CurrentDevice",
                  QStorageInfo(file).rootPath());
        setString("/Client/Librarian/DevicesController/CurrentDeviceNetworkPath",
                  QStringLiteral("net://") + bare(own) + QStringLiteral("/(Unknown)"));
        registerUnit(unit);
        setSourceDeck({});
    }
    // The source deck's mirrors, with `changes` (path, JSON).
    void setSourceDeck(const std::vector<std::pair<std::string, std::string>>& changes)
    {
        const QString networkPath = QStringLiteral("net://") + bare(own) +
                                    QStringLiteral("/(Unknown)") +
                                    QFileInfo(file).canonicalFilePath();
        std::vector<std::pair<std::string, std::string>> values = {
            {"/GUI/Decks/Deck/ActiveDeck", R"({"string":"1"})"},
            {"/Client/Preferences/Profile/Application/SyncMode", R"({"string":"Tempo"})"},
            {"/Didiro/Deck1/SyncMode", R"({"string":"BeatOrBarSync"})"},
            {"/Didiro/Deck1/Track/SongAnalyzed", R"({"state":true})"},
            {"/Didiro/Deck1/Track/TrackLength", R"({"value":-1})"},
            {"/Didiro/Deck1/Track/TrackUri", R"({"string":""})"},
            {"/Didiro/Deck1/Track/TrackNetworkPath",
             "{\"string\":\"" + networkPath.toStdString() + "\"}"},
            {"/Didiro/Deck1/Track/KeyLock", R"({"state":true})"},
            {"/Didiro/Deck1/Track/Bleep", R"({"state":false})"},
            {"/Didiro/Deck1/Pads/View", R"({"string":"HOTCUE"})"},
            {"/Didiro/Deck1/PlayState", R"({"state":true})"},
            {"/Didiro/Deck1/CurrentBPM", R"({"value":124})"}};
        for (const auto& change : changes) {
            for (auto& value : values) {
                if (value.first == change.first)
                    value.second = change.second;
            }
        }
        for (const auto& value : values) {
            const std::string path = "/RemoteState/" + unit.toStdString() + "/RemoteProperties" +
                                     value.first;
            setString(path, QString::fromStdString(value.second));
        }
    }
    // Starts a doubling of the unit's active deck onto deck 1.
    void doubleActiveDeck()
    {
        control(0).setSource(unit, -1);
        control(0).doLoad();
    }

    const QString own = newUnit(), unit = newUnit();
    QString file;
};

TEST_F(RemoteDoublingTest, SourcesThatCannotBeDoubledLoadNothing)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> changes;
    } cases[] = {
        {"bleep", {{"/Didiro/Deck1/Track/Bleep", R"({"state":true})"}}},
        {"slicer pads", {{"/Didiro/Deck1/Pads/View", R"({"string":"SLICER"})"}}},
        {"fixed pads", {{"/Didiro/Deck1/Pads/View", R"({"string":"FIXED"})"}}},
        {"no network path", {{"/Didiro/Deck1/Track/TrackNetworkPath", R"({"string":""})"}}},
        {"active deck beyond the decks", {{"/GUI/Decks/Deck/ActiveDeck", R"({"string":"9"})"}}},
        {"active deck not a number", {{"/GUI/Decks/Deck/ActiveDeck", R"({"value":1})"}}},
        {"a file of another unit's drive",
         {{"/Didiro/Deck1/Track/TrackNetworkPath",
           R"({"string":"net://0b5e1a42-73c1-4f0a-9d39-8f0f6f1f2b3c/DRIVE/a.wav"})"}}},
    };
    for (const auto& c : cases) {
        setSourceDeck(c.changes);
        doubleActiveDeck();
        EXPECT_TRUE(control(0).pendingPath().isEmpty()) << c.name;
        EXPECT_TRUE(text(deckPath(0, "Track/TrackName")).isEmpty()) << c.name;
        EXPECT_EQ(control(0).positionSyncCount(), 0) << c.name;
        setSourceDeck({});
    }
}

TEST_F(RemoteDoublingTest, TheCopyIsLoadedAndTheWaitForTheRemotePositionEnds)
{
    const std::string position =
        "/Didiro/BeatInfoSenderControl/" + unit.toStdString() + "/PositionInSamples1";
    map->loadState(position, State::makeDouble(0.0), true);
    ASSERT_EQ(control(0).candidateDecks(), (QVector<Candidate>{{unit, 1}}));
    setOn(deckPath(0, "InstantDouble/Sync"), true); // the one candidate is doubled at once
    EXPECT_EQ(control(0).sourceDeck(), 1);
    EXPECT_EQ(control(0).sourceUnitId(), unit);
    EXPECT_TRUE(control(0).isSourceSynced());
    EXPECT_DOUBLE_EQ(control(0).sourceBpm(), 124.0);
    EXPECT_EQ(control(0).pendingPath(), QFileInfo(file).canonicalFilePath());
    // Loaded, analysed: the position sync waits for a remote position that never comes, and
    // gives up after its last try.
    ASSERT_TRUE(waitFor([&] {
        return control(0).positionSyncCount() >
               InstantDoubleControl::kPositionSyncRetries;
    }, 30));
    EXPECT_EQ(text(deckPath(0, "Track/TrackName")), QFileInfo(file).canonicalFilePath());
    EXPECT_TRUE(isOn(deckPath(0, "Track/KeyLock")));
    EXPECT_FALSE(isOn(deckPath(0, "InstantDouble/Sync")));
    EXPECT_EQ(control(0).positionSyncCount(), InstantDoubleControl::kPositionSyncRetries + 1);
    EXPECT_FALSE(isOn(deckPath(0, "PlayState")));

    // Doubling the same file again loads nothing; with a remote position the deck follows the
    // source's transport and sync (no beat-info endpoint here: no position request).
    setDouble(position, 44100.0 * 3);
    doubleActiveDeck();
    EXPECT_TRUE(control(0).pendingPath().isEmpty());
    ASSERT_TRUE(waitFor([&] { return isOn(deckPath(0, "PlayState")); }));
    EXPECT_EQ(control(0).request().state.load(), InstantDoubleControl::None);
    EXPECT_EQ(control(0).positionSyncCount(), InstantDoubleControl::kPositionSyncRetries + 2);

    // A source of another length: the copy is not brought into position.
    setSourceDeck({{"/Didiro/Deck1/Track/TrackLength", R"({"value":99999})"}});
    doubleActiveDeck();
    ASSERT_TRUE(waitFor([&] { return isOn(deckPath(0, "InstantDouble/StreamingQualityMismatch")); }));
}

TEST_F(RemoteDoublingTest, AStreamedCopyOfAnotherLengthThanTheSourceIsNotBroughtIntoPosition)
{
    const QString stream = QStringLiteral("streaming://Tidewave/Track/a/b/77");
    setString("/Client/Librarian/StreamingProviders/ActiveProvider", QStringLiteral("Tidewave"));
    const std::string length = "/Didiro/Deck1/Track/TrackLength";
    // The copies made by the test report a length of 0.
    const struct
    {
        const char* name;
        const char* sourceLength;
        QString loaded;
        bool mismatch;
    } cases[] = {
        {"other length", R"({"value":99999})", stream, true},
        {"same length", R"({"value":0})", stream, false},
        {"source length unknown", R"({"value":-1})", stream, false},
        {"another stream loaded", R"({"value":99999})", stream + QStringLiteral("0"), false},
        {"a file loaded", R"({"value":99999})", QString(), false},
    };
    for (const auto& c : cases) {
        setOn(deckPath(0, "InstantDouble/StreamingQualityMismatch"), false);
        setSourceDeck(
            {{length, c.sourceLength},
             {"/Didiro/Deck1/Track/TrackUri", "{\"string\":\"" + stream.toStdString() + "\"}"}});
        doubleActiveDeck();
        ASSERT_EQ(control(0).pendingUri(), stream) << c.name;
        const auto copy = zul::make_ref<FileTrackData>(file, factory->fileFactory());
        copy->setUri(c.loaded);
        control(0).onTrackLoaded(copy);
        // The check runs on the control's thread: a pass of the event loop.
        ASSERT_TRUE(waitFor([&] {
            return !c.mismatch || isOn(deckPath(0, "InstantDouble/StreamingQualityMismatch"));
        })) << c.name;
        idle();
        EXPECT_EQ(isOn(deckPath(0, "InstantDouble/StreamingQualityMismatch")), c.mismatch)
            << c.name;
        EXPECT_EQ(control(0).pendingUri().isEmpty(), c.mismatch) << c.name;
        EXPECT_EQ(control(0).positionSyncCount(), 0) << c.name;
    }
}

// Records the prebuffer requests that reach a deck.
struct PrebufferRecorder
{
    void onPrebuffer(TimeStretchingEvents::CreatePreBufferAt& event)
    {
        requests.emplace_back(event.purpose, event.beatPosition);
    }
    std::vector<std::pair<int, double>> requests;
};

TEST_F(RemoteDoublingTest, TheReaderKeepsReadyWhereTheRemoteSourcePlaysNow)
{
    ASSERT_TRUE(load(file, 0));
    const zul::refptr<TrackDeck> deck =
        didiro->deckControls[0]->getTrackDeckControl()->getTrackDeck();
    const zul::refptr<BeatGrid> grid =
        didiro->deckControls[0]->getTrackDeckControl()->beatGridControlGrid();
    ASSERT_TRUE(deck && grid);
    PrebufferRecorder recorder;
    deck->eventManager().addCompletionHandler(&recorder, &PrebufferRecorder::onPrebuffer);
    const int64_t second = 1'000'000'000;
    const int64_t now = 500 * second;
    const double p = 3.0 * kDoublingRate;
    const struct
    {
        const char* name;
        double position;
        int64_t stamp, offset;
        double expectedSamples; // NaN: nothing asked
    } cases[] = {
        {"measured now", p, now, 0, p},
        {"a second ago in the peer's clock", p, now - 3 * second, 2 * second, p + kDoublingRate},
        {"a part of a sample rounds up", p, now - 10'000, 0, p + 1},
        {"half a second ahead", p, now + second / 2, 0, p - kDoublingRate / 2},
        {"too old", p, now - 11 * second, 0, NAN},
        {"too far ahead", p, now + 2 * second, 0, NAN},
        {"stamp that overflows", p, INT64_MAX, second, NAN},
        {"offset that overflows", p, INT64_MIN + 1, -second, NAN},
        {"no position yet", 0.0, now, 0, NAN},
        {"not a number", NAN, now, 0, NAN},
    };
    for (const auto& c : cases) {
        recorder.requests.clear();
        const double beat = control(0).prebufferRemotePosition(c.position, c.stamp, c.offset, now);
        if (std::isnan(c.expectedSamples)) {
            EXPECT_TRUE(std::isnan(beat)) << c.name;
            EXPECT_TRUE(recorder.requests.empty()) << c.name;
            continue;
        }
        const double expected = grid->getBeatPositionForSamplePosition(c.expectedSamples);
        EXPECT_DOUBLE_EQ(beat, expected) << c.name;
        ASSERT_EQ(recorder.requests.size(), 1u) << c.name;
        EXPECT_EQ(recorder.requests[0].first, InstantDoubleControl::kRemotePositionPrebuffer)
            << c.name;
        EXPECT_DOUBLE_EQ(recorder.requests[0].second, expected) << c.name;
    }
    deck->eventManager().removeCompletionHandler(&recorder, &PrebufferRecorder::onPrebuffer);
}

TEST_F(InstantDoublingTest, KeySyncTakesTheShortestWayToTheOtherDecksKey)
{
    const struct
    {
        int target, own;
        float tune, expected;
    } cases[] = {{0, 21, 0.0f, 0.0f},  {3, 10, 0.0f, 5.0f},  {3, 10, 4.0f, -3.0f},
                 {6, 0, 0.0f, 6.0f},   {0, 6, 0.0f, -6.0f},  {15, 3, 0.0f, 3.0f},
                 {2, -1, 0.0f, 3.0f},  {11, 0, -6.0f, 5.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(InstantDoubleControl::tuneForKey(c.target, c.own, c.tune), c.expected)
            << c.target << " " << c.own << " " << c.tune;

    // Deck 2 of this unit in key 3; deck 1 in key 10 with key lock on and tune 0: tune 5.
    build(kDoublingRate, 256);
    const QString own = newUnit(), other = newUnit();
    setString("/Network/NetworkId", own);
    setInteger(deckPath(1, "Track/CurrentKeyIndex"), 3);
    setInteger(deckPath(0, "Track/CurrentKeyIndex"), 10);
    setOn(deckPath(0, "Track/KeyLock"), true);
    control(0).doKeySync(own, 2, 1);
    ASSERT_TRUE(waitFor([&] { return std::abs(doubleOf(deckPath(0, "Track/Tune")) - 5.0) < 1e-3; }));
    // A peer's key outside the table, or a unit whose values are not there: nothing.
    registerUnit(other);
    mirror(other, "/GUI/Decks/Deck/ActiveDeck", R"({"string":"1"})");
    mirror(other, "/Didiro/Deck1/Track/CurrentKeyIndex", R"({"value":99})");
    control(0).doKeySync(other, 1, 1);
    control(0).doKeySync(newUnit(), 1, 1);
    mirror(other, "/Didiro/Deck2/Track/CurrentKeyIndex", R"({"value":8})");
    control(0).doKeySync(other, 2, 1); // key 8 from key 10: two down from the tune of 5
    ASSERT_TRUE(waitFor([&] { return std::abs(doubleOf(deckPath(0, "Track/Tune")) - 3.0) < 1e-3; }));
}

} // namespace
