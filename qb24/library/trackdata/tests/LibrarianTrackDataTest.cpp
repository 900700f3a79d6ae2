// The track data of a library track on real drive folders: loading the models from the stored
// performance data, saving edits and reading them back through a fresh librarian, damaged blobs,
// files outside the library and missing files, the end of an analysis, stale analyses of
// recordings, remote changes, an unreachable database and rendering.
#include "LibraryTrackFixture.h"
#include "testsupport/WavFile.h"

#include "library/trackdata/AsynchronousLibrarianRunner.h"
#include "library/trackdata/SavePerformanceDataJob.h"
#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/trackdata/BeatGrid.h"
#include "didiro/trackdata/CueData.h"
#include "didiro/trackdata/LoopData.h"
#include "didiro/trackdata/PerformanceDataBlob.h"
#include "didiro/trackdata/TrackDataChunk.h"
#include "didiro/trackdata/WaveformData.h"
#include "didiro/trackdata/tests/WarningCapture.h"
#include "librarian/CopiedTrack.h"
#include "librarian/Database.h"
#include "librarian/DatabaseConnectionInterface.h"
#include "librarian/Device.h"
#include "librarian/PerformanceData.h"
#include "librarian/Track.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QThreadPool>

using namespace librarytest;

namespace {

librarian::Blob toBlob(const QByteArray& bytes)
{
    return librarian::Blob(bytes.constBegin(), bytes.constEnd());
}

// A valid grid of constant tempo over the track.
zul::refptr<BeatGrid> gridAt(double bpm, double length = 88200.0)
{
    zul::refptr<BeatGrid> grid = BeatGrid::createForTrack(44100.0, length);
    grid->anchorCollection().setConstantTempo(bpm, length, 44100.0);
    grid->anchorCollection().storeAnchorsAsAnalyzed();
    return grid;
}

class LibrarianTrackDataTest : public ::testing::Test
{
protected:
    // The stored performance data of the track, as a fresh librarian reads it.
    librarian::LibrarianPerformanceDataPointer storedRow(const QString& path)
    {
        auto library = fx.makeLibrarian();
        fx.mainDatabase(*library, "USB1");
        auto track = library->getTrackByPath(path.toStdString());
        return track ? librarian::getPerformanceDataByUniversalId(*library, track->getUniversalId())
                     : nullptr;
    }
    // Stores a row for the track through the library code.
    void storeRow(const std::shared_ptr<librarian::Track>& track,
                  const std::function<void(librarian::PerformanceData&)>& fill)
    {
        librarian::PerformanceData row;
        row.id.setValue(track->id.getValue());
        fill(row);
        auto database = track->getDatabase();
        ASSERT_TRUE(database);
        ASSERT_EQ(row.save(*database->getPerformanceDataConnection()), 0);
    }

    LibraryTrackFixture fx;
};

} // namespace

TEST_F(LibrarianTrackDataTest, EditsAreSavedAndReadBackByAFreshLibrarian)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    ASSERT_TRUE(track);
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    ASSERT_TRUE(trackData);
    EXPECT_EQ(trackData->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(trackData->universalId(), track->getUniversalId());
    EXPECT_EQ(trackData->title(), "Title");
    EXPECT_EQ(trackData->artist(), "Artist");
    EXPECT_EQ(trackData->sampleRate(), 44100.0);
    EXPECT_EQ(trackData->lengthInSamples(), 88200);
    EXPECT_EQ(trackData->trackLength(), 2u);
    EXPECT_FALSE(trackData->isAnalyzed());
    EXPECT_FALSE(trackData->beatGrid()->isValid());
    EXPECT_TRUE(trackData->isTrackDatabaseAvailable());

    SaveWatcher watcher(fx.librarian);
    QSignalSpy saves(&watcher, &SaveWatcher::saved);
    zul::refptr<CueData> cues = trackData->cueData();
    cues->setPosition(2, 44100.0);
    cues->setName(2, "drop");
    cues->setMainCuePosition(1000.0, 0);
    zul::refptr<LoopData> loops = trackData->loopData();
    loops->setLoopRegion(1, 1000.0, 5000.0, true);
    loops->setName(1, "intro");
    trackData->setBeatGrid(gridAt(126.0), false);
    ASSERT_TRUE(saves.wait(10000));
    EXPECT_EQ(saves.first().at(0).toLongLong(), track->getUniversalId());
    EXPECT_FALSE(saves.first().at(1).toBool());
    // The edits are written 10 ms after each change; let those writes run.
    QSignalSpy moreSaves(&watcher, &SaveWatcher::saved);
    cues->setPosition(3, 22050.0);
    ASSERT_TRUE(moreSaves.wait(10000));
    settle();

    auto library = fx.makeLibrarian();
    ASSERT_TRUE(fx.mainDatabase(*library, "USB1"));
    auto secondFactory = fx.makeFactory(library);
    zul::refptr<ITrackData> reread = secondFactory->createTrackData(path);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->title(), "Title");
    EXPECT_EQ(reread->cueData()->position(2), 44100.0);
    EXPECT_EQ(reread->cueData()->name(2), "drop");
    EXPECT_EQ(reread->cueData()->position(3), 22050.0);
    EXPECT_EQ(reread->cueData()->mainCuePosition(), 1000.0);
    EXPECT_TRUE(reread->loopData()->isFilled(1));
    EXPECT_EQ(reread->loopData()->loopIn(1), 1000.0);
    EXPECT_EQ(reread->loopData()->loopOut(1), 5000.0);
    EXPECT_EQ(reread->loopData()->name(1), "intro");
    EXPECT_FALSE(reread->loopData()->isFilled(0));
    EXPECT_TRUE(reread->beatGrid()->isValid());
    EXPECT_NEAR(reread->beatGrid()->averageBpm(), 126.0, 1e-6);

    auto row = storedRow(path);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->isAnalyzed.getValue());
    EXPECT_FALSE(row->quickCues.isNull());
    // The loop list is stored uncompressed, the cue list compressed.
    EXPECT_EQ(row->loops.getValue(), toBlob(loops->toBlob()));
    EXPECT_EQ(row->quickCues.getValue(),
              toBlob(PerformanceDataBlob::compress(cues->toByteArray())));
}

TEST_F(LibrarianTrackDataTest, LibraryValuesWithoutControllerAreWrittenToTheRow)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    QSignalSpy changed(trackData.get(), &ITrackData::trackChanged);
    trackData->setRating(80);
    trackData->setTitle(QStringLiteral("Renamed ü"));
    EXPECT_EQ(trackData->rating(), 80);
    EXPECT_EQ(trackData->title(), QStringLiteral("Renamed ü"));
    ASSERT_TRUE(changed.wait(10000));
    settle();

    auto library = fx.makeLibrarian();
    fx.mainDatabase(*library, "USB1");
    auto stored = library->getTrackByPath(path.toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->rating.getValue(), 80);
    EXPECT_EQ(QString::fromStdString(stored->title.getValue()), QStringLiteral("Renamed ü"));
}

TEST_F(LibrarianTrackDataTest, APlayIsRecordedOnce)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    fx.addTrack(*fx.librarian, "USB1", path);
    {
        auto information = fx.mainDatabase(*fx.librarian, "USB1")->getMetaDataConnection();
        ASSERT_EQ(information->execute("UPDATE Information SET currentPlayedIndiciator = 6", {}),
                  0);
    }
    zul::refptr<ITrackData> trackData = fx.makeFactory(fx.librarian)->createTrackData(path);
    QSignalSpy changed(trackData.get(), &ITrackData::trackChanged);
    trackData->setUserValue(1700000000);
    trackData->setUserValue(1700000000);
    EXPECT_EQ(trackData->userValue(), 1700000000);
    ASSERT_TRUE(changed.wait(10000));
    settle();
    EXPECT_EQ(changed.count(), 1);
    auto library = fx.makeLibrarian();
    fx.mainDatabase(*library, "USB1");
    auto stored = library->getTrackByPath(path.toStdString());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->lastPlayed.getValue(), 1700000000);
    EXPECT_TRUE(stored->played.getValue());
    EXPECT_EQ(stored->playedIndicator.getValue(), 6);
}

TEST_F(LibrarianTrackDataTest, EditsOfAPackedCopyMarkItsPerformanceDataChanged)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    {
        librarian::CopiedTrack copied;
        copied.trackId.setValue(track->id.getValue());
        copied.uuidOfSourceDatabase.setValue("source-uuid");
        copied.idOfTrackInSourceDatabase.setValue(3);
        ASSERT_EQ(copied.insert(*track->getDatabase()->getMetaDataConnection()), 0);
    }
    zul::refptr<ITrackData> trackData = fx.makeFactory(fx.librarian)->createTrackData(path);
    auto* data = libraryTrackData(trackData);
    ASSERT_TRUE(data->track()->packed.getValue());

    // The first placement of the main cue after loading is no edit.
    trackData->cueData()->setMainCuePosition(500.0, -1);
    EXPECT_FALSE(data->track()->packedPerformanceDataChanged.getValue());
    trackData->cueData()->setMainCuePosition(600.0, 0);
    EXPECT_TRUE(data->track()->packedPerformanceDataChanged.getValue());
    QSignalSpy changed(trackData.get(), &ITrackData::trackChanged);
    ASSERT_TRUE(changed.wait(10000));
    settle();
    EXPECT_EQ(data->pendingOperations(), 0);
    auto library = fx.makeLibrarian();
    fx.mainDatabase(*library, "USB1");
    EXPECT_TRUE(
        library->getTrackByPath(path.toStdString())->packedPerformanceDataChanged.getValue());
}

TEST_F(LibrarianTrackDataTest, AFileOutsideTheLibraryKeepsItsModelsInMemory)
{
    const QString path = fx.writeWav("USB1", "Loose/b.wav", 1.0);
    fx.mainDatabase(*fx.librarian, "USB1");
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    ASSERT_TRUE(trackData);
    EXPECT_EQ(trackData->universalId(), -1);
    EXPECT_TRUE(trackData->title().isNull());
    EXPECT_EQ(trackData->trackKey(), -1);
    EXPECT_EQ(trackData->bpm(), -1.0);
    EXPECT_EQ(trackData->rating(), 0);
    EXPECT_EQ(trackData->trackLength(), 0u);
    EXPECT_FALSE(trackData->hasAlbumArt());
    EXPECT_EQ(trackData->lengthInSamples(), 44100);
    EXPECT_FALSE(trackData->isTrackDatabaseAvailable());
    EXPECT_FALSE(libraryTrackData(trackData)->hasRoomInPerformanceDatabase());
    EXPECT_FALSE(trackData->startDetection(AnalysisOptions()));

    // Edits stay in the models; there is no row to write them to.
    trackData->cueData()->setPosition(0, 100.0);
    trackData->setTitle("ignored");
    EXPECT_TRUE(trackData->title().isNull());
    EXPECT_EQ(trackData->cueData()->position(0), 100.0);
    EXPECT_TRUE(libraryTrackData(trackData)->writePerformanceData(false));

    // Not shared: a file without library row gets a new object each time.
    zul::refptr<ITrackData> again = factory->createTrackData(path);
    EXPECT_NE(again.get(), trackData.get());
    EXPECT_FALSE(factory->writeAllPerformanceData());
}

TEST_F(LibrarianTrackDataTest, MissingFilesGiveTheDefaults)
{
    const QString gone = fx.drive("USB1") + "/Music/never-written.wav";
    const QString removed = fx.writeWav("USB1", "Music/removed.wav");
    auto track = fx.addTrack(*fx.librarian, "USB1", removed);
    ASSERT_TRUE(QFile::remove(removed));
    auto factory = fx.makeFactory(fx.librarian);
    for (const QString& path : {gone, removed}) {
        zul::refptr<ITrackData> trackData = factory->createTrackData(path);
        ASSERT_TRUE(trackData) << path.toStdString();
        EXPECT_EQ(trackData->sampleRate(), 44100.0);
        EXPECT_EQ(trackData->lengthInSamples(), 0);
        EXPECT_FALSE(trackData->audioReader());
        EXPECT_EQ(trackData->lumarayId(), LibrarianTrackData::noLumarayId);
    }
    zul::refptr<ITrackData> known = factory->createTrackData(removed);
    EXPECT_EQ(known->universalId(), track->getUniversalId());
    EXPECT_EQ(known->title(), "Title");
}

TEST_F(LibrarianTrackDataTest, DamagedBlobsAreReportedAndLeaveEmptyModels)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    // A cue list of 7 entries, a loop list of 9, a grid and track facts that are cut short, and
    // a waveform whose stored length claims far more than its bytes can hold.
    QByteArray cues = CueData().toByteArray();
    cues[7] = 7;
    QByteArray loops = LoopData().toBlob();
    loops[0] = 9;
    QByteArray grid = gridAt(120.0)->toByteArray();
    grid.chop(30);
    QByteArray overview("\x7f\xff\xff\xff\x78\x9c\x03\x00", 8);
    storeRow(track, [&](librarian::PerformanceData& row) {
        row.isAnalyzed.setValue(true);
        row.quickCues.setValue(toBlob(PerformanceDataBlob::compress(cues)));
        row.loops.setValue(toBlob(loops));
        row.beatData.setValue(toBlob(PerformanceDataBlob::compress(grid)));
        row.trackData.setValue(toBlob(PerformanceDataBlob::compress("abc")));
        row.overviewWaveFormData.setValue(toBlob(overview));
    });

    WarningCapture warnings;
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    ASSERT_TRUE(trackData);
    EXPECT_TRUE(warnings.contains("Wrong number of quick cues in database"));
    EXPECT_TRUE(warnings.contains("Wrong number of loop regions in database"));
    EXPECT_TRUE(warnings.contains("Corrupt compressed performance data"));
    for (uint32_t i = 0; i < CueData::cueCount; ++i)
        EXPECT_EQ(trackData->cueData()->position(i), -1.0);
    for (uint32_t i = 0; i < LoopData::regionCount; ++i)
        EXPECT_FALSE(trackData->loopData()->isFilled(i));
    EXPECT_FALSE(trackData->beatGrid()->isValid());
    EXPECT_TRUE(trackData->overviewWaveformData()->blocks.empty());
    EXPECT_EQ(trackData->level(), 0.3f);
    EXPECT_EQ(trackData->keyIndex(), -1);
    // An analysis without a usable grid does not count.
    EXPECT_FALSE(trackData->isAnalyzed());

    // The track stays usable: a new edit is saved over the damaged row.
    trackData->cueData()->setPosition(1, 500.0);
    EXPECT_TRUE(libraryTrackData(trackData)->writePerformanceData(false));
    auto row = storedRow(path);
    ASSERT_TRUE(row);
    CueData decoded;
    ASSERT_TRUE(decoded.decodeFrom(PerformanceDataBlob::uncompress(
        QByteArray(reinterpret_cast<const char*>(row->quickCues.getValue().data()),
                   int(row->quickCues.getValue().size())))));
    EXPECT_EQ(decoded.position(1), 500.0);
}

TEST_F(LibrarianTrackDataTest, StoredAnalysisIsLoaded)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    TrackDataChunk facts;
    facts.sampleCount = 88200;
    facts.level = 0.6f;
    facts.key = 7;
    WaveformData<TriBandRms> overview;
    QByteArray overviewChunk;
    {
        QDataStream out(&overviewChunk, QIODevice::WriteOnly);
        out << qint64(2) << qint64(2) << 100.0;
        out.writeRawData("\x01\x02\x03\x04\x05\x06", 6);
        out.writeRawData("\x09\x09\x09", 3);
    }
    storeRow(track, [&](librarian::PerformanceData& row) {
        row.isAnalyzed.setValue(true);
        row.isRendered.setValue(true);
        row.trackData.setValue(toBlob(PerformanceDataBlob::compress(facts.toByteArray())));
        row.beatData.setValue(toBlob(PerformanceDataBlob::compress(gridAt(124.0)->toByteArray())));
        row.overviewWaveFormData.setValue(toBlob(PerformanceDataBlob::compress(overviewChunk)));
    });
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    EXPECT_TRUE(trackData->isAnalyzed());
    EXPECT_TRUE(trackData->isRendered());
    EXPECT_EQ(trackData->level(), 0.6f);
    EXPECT_EQ(trackData->keyIndex(), 7);
    EXPECT_NEAR(trackData->beatGrid()->averageBpm(), 124.0, 1e-6);
    ASSERT_EQ(trackData->overviewWaveformData()->blocks.size(), 2u);
    EXPECT_EQ(trackData->overviewWaveformData()->blocks[1].bands[2], 6);
    EXPECT_EQ(trackData->overviewWaveformData()->samplesPerBlock, 100.0);
    int kind = 0;
    EXPECT_EQ(trackData->keyCode(kind), 6); // F#m
    EXPECT_EQ(kind, 2);
}

TEST_F(LibrarianTrackDataTest, ImportedRowsClearTheirFlagsAndAreSaved)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    CueData cues;
    cues.setPosition(0, 4410.0);
    storeRow(track, [&](librarian::PerformanceData& row) {
        row.quickCues.setValue(toBlob(PerformanceDataBlob::compress(cues.toByteArray())));
        row.hasSeratoValues.setValue(true);
        row.hasRekordboxValues.setValue(true);
    });
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    // A WAV file's decoder has no offset against other DJ software.
    EXPECT_EQ(trackData->cueData()->position(0), 4410.0);
    settle();
    auto row = storedRow(path);
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->hasSeratoValues.getValue());
    EXPECT_FALSE(row->hasRekordboxValues.getValue());
    EXPECT_FALSE(row->hasTraktorValues.getValue());
}

TEST_F(LibrarianTrackDataTest, TheEndOfAnAnalysisRetimesToTheTagTempoAndStoresTheResults)
{
    const struct
    {
        int tagTempo;
        double analysed;
        double expected;
    } cases[] = {
        {128, 64.4, 128.8},  // 64.4 x 2 lies within 1.0 of the tag tempo
        {100, 140.0, 100.0}, // no multiple fits: the tag tempo itself
        {29, 64.4, 64.4},    // tag tempos outside 30..250 are not trusted
        {251, 140.0, 140.0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tagTempo);
        const QString path = fx.writeWav("USB1", QString("Music/t%1.wav").arg(n++));
        auto track = fx.addTrack(*fx.librarian, "USB1", path,
                                 [&](librarian::Track& t) { t.bpm.setValue(c.tagTempo); });
        auto factory = fx.makeFactory(fx.librarian);
        zul::refptr<ITrackData> trackData = factory->createTrackData(path);
        auto* data = libraryTrackData(trackData);
        TrackDataChunk facts;
        facts.level = 0.5f;
        facts.key = 4;
        data->onNewTrackDataChunk(facts.toByteArray());
        facts.key = -1; // a later chunk without key keeps the key
        data->onNewTrackDataChunk(facts.toByteArray());
        data->onNewBeatDataChunk(gridAt(c.analysed)->toByteArray());
        emit trackData->detectionFinished(c.analysed);
        EXPECT_TRUE(trackData->isAnalyzed());
        EXPECT_EQ(trackData->keyIndex(), 4);
        EXPECT_NEAR(trackData->beatGrid()->averageBpm(), c.expected, 1e-6);
        settle();

        auto library = fx.makeLibrarian();
        fx.mainDatabase(*library, "USB1");
        auto stored = library->getTrackByPath(path.toStdString());
        ASSERT_TRUE(stored);
        EXPECT_NEAR(stored->bpmAnalyzed.getValue(), c.expected, 1e-6);
        EXPECT_EQ(stored->key.getValue(), 4);
        EXPECT_TRUE(stored->analyzed.getValue());
        EXPECT_TRUE(stored->fileFound.getValue());
        EXPECT_EQ(stored->length.getValue(), 2);
        auto row = librarian::getPerformanceDataByUniversalId(*library, stored->getUniversalId());
        ASSERT_TRUE(row);
        EXPECT_TRUE(row->isAnalyzed.getValue());
        auto reread = fx.makeFactory(library)->createTrackData(path);
        EXPECT_NEAR(reread->beatGrid()->averageBpm(), c.expected, 1e-6);
        EXPECT_EQ(reread->level(), 0.5f);
    }
}

TEST_F(LibrarianTrackDataTest, AnAnalysedKeyDoesNotReplaceAnExistingOneWhenKept)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep);
        const QString path = fx.writeWav("USB1", keep ? "Music/keep.wav" : "Music/replace.wav");
        fx.addTrack(*fx.librarian, "USB1", path, [](librarian::Track& t) { t.key.setValue(9); });
        zul::refptr<ITrackData> trackData = fx.makeFactory(fx.librarian)->createTrackData(path);
        AnalysisOptions options;
        options.keepExistingKey = keep;
        trackData->startDetection(options); // no analyzer: only the key option is taken
        TrackDataChunk facts;
        facts.key = 2;
        libraryTrackData(trackData)->onNewTrackDataChunk(facts.toByteArray());
        libraryTrackData(trackData)->onNewBeatDataChunk(gridAt(120.0)->toByteArray());
        emit trackData->detectionFinished(120.0);
        EXPECT_EQ(trackData->trackKey(), keep ? 9 : 2);
        settle();
    }
}

TEST_F(LibrarianTrackDataTest, KeyTextFollowsTheKeyNotation)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    fx.addTrack(*fx.librarian, "USB1", path, [](librarian::Track& t) { t.key.setValue(0); });
    zul::refptr<ITrackData> trackData = fx.makeFactory(fx.librarian)->createTrackData(path);
    int notation = 0;
    fx.librarian->setKeyNotationFunction([&notation] { return notation; });
    const char* const expected[] = {"C", "C", "C", "1d", "8B"};
    for (notation = 0; notation < 5; ++notation)
        EXPECT_EQ(trackData->keyText(), expected[notation]) << notation;
    notation = 5;
    EXPECT_TRUE(trackData->keyText().isNull());

    int kind = 0;
    EXPECT_EQ(trackData->keyCode(kind), -1);
    EXPECT_EQ(kind, 2);
    const struct
    {
        int key;
        int pitchClass;
        int kind;
    } keys[] = {{0, 0, 1}, {1, 9, 2}, {3, 4, 2}, {14, 1, 1}, {23, 2, 2}};
    for (const auto& k : keys) {
        TrackDataChunk facts;
        facts.key = k.key;
        libraryTrackData(trackData)->onNewTrackDataChunk(facts.toByteArray());
        EXPECT_EQ(trackData->keyCode(kind), k.pitchClass) << k.key;
        EXPECT_EQ(kind, k.kind) << k.key;
    }
}

TEST_F(LibrarianTrackDataTest, AStaleAnalysisOfARecordingIsReset)
{
    for (const QString& folder : {QStringLiteral("Sessions"), QStringLiteral("Music")}) {
        SCOPED_TRACE(folder.toStdString());
        // The recording grew to 2 s after it was analysed at 1 s.
        const QString path = fx.writeWav("USB1", folder + "/rec.wav", 2.0);
        auto track = fx.addTrack(*fx.librarian, "USB1", path,
                                 [](librarian::Track& t) { t.key.setValue(5); });
        CueData cues;
        cues.setPosition(0, 100.0);
        LoopData loops;
        loops.setLoopRegion(0, 10.0, 20.0, true);
        storeRow(track, [&](librarian::PerformanceData& row) {
            row.isAnalyzed.setValue(true);
            row.beatData.setValue(
                toBlob(PerformanceDataBlob::compress(gridAt(120.0, 44100.0)->toByteArray())));
            row.quickCues.setValue(toBlob(PerformanceDataBlob::compress(cues.toByteArray())));
            row.loops.setValue(toBlob(loops.toBlob()));
        });
        zul::refptr<ITrackData> trackData = fx.makeFactory(fx.librarian)->createTrackData(path);
        const bool stale = folder == "Sessions";
        EXPECT_EQ(trackData->isAnalyzed(), !stale);
        EXPECT_EQ(trackData->cueData()->position(0), stale ? -1.0 : 100.0);
        EXPECT_EQ(trackData->loopData()->isFilled(0), !stale);
        EXPECT_EQ(trackData->beatGrid()->isValid(), !stale);
        settle();
        auto library = fx.makeLibrarian();
        fx.mainDatabase(*library, "USB1");
        EXPECT_EQ(library->getTrackByPath(path.toStdString())->key.getValue(), stale ? -1 : 5);
    }
}

TEST_F(LibrarianTrackDataTest, ARemoteChangeReloadsButAnOwnSaveDoesNot)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    auto track = fx.addTrack(*fx.librarian, "USB1", path);
    zul::refptr<ITrackData> trackData = fx.makeFactory(fx.librarian)->createTrackData(path);
    QSignalSpy reloadedCues(trackData->cueData().get(), &CueData::changedRemotely);
    QSignalSpy reloadedLoops(trackData->loopData().get(), &LoopData::changedRemotely);

    // Another party stores new cues and announces them; this program's own announcement of a
    // save, and one for another track, come first and change nothing.
    CueData cues;
    cues.setPosition(4, 777.0);
    storeRow(track, [&](librarian::PerformanceData& row) {
        row.quickCues.setValue(toBlob(PerformanceDataBlob::compress(cues.toByteArray())));
    });
    auto notifier = fx.librarian->getNotifier();
    notifier->notify(
        librarian::TrackNotification::PerformanceDataChanged{track->getUniversalId(), false});
    notifier->notify(
        librarian::TrackNotification::PerformanceDataChanged{track->getUniversalId() + 1, true});
    notifier->notify(
        librarian::TrackNotification::PerformanceDataChanged{track->getUniversalId(), true});
    ASSERT_TRUE(reloadedCues.wait(10000));
    EXPECT_EQ(reloadedCues.count(), 1);
    EXPECT_EQ(reloadedLoops.count(), 1);
    EXPECT_EQ(trackData->cueData()->position(4), 777.0);
}

TEST_F(LibrarianTrackDataTest, ATrackWhoseDatabaseIsGoneReportsThatItCannotSave)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    fx.addTrack(*fx.librarian, "USB1", path);
    zul::refptr<ITrackData> trackData = fx.makeFactory(fx.librarian)->createTrackData(path);
    auto* data = libraryTrackData(trackData);
    ASSERT_TRUE(data->performanceData());
    settle();

    auto device = fx.librarian->getDeviceForPath(path.toStdString());
    ASSERT_TRUE(device);
    fx.librarian->removeDevice(device);
    device.reset();
    ASSERT_FALSE(trackData->isTrackDatabaseAvailable());

    WarningCapture warnings;
    trackData->cueData()->setPosition(0, 12.0);
    EXPECT_FALSE(data->writePerformanceData(false));
    EXPECT_FALSE(data->writePerformanceData(true));
    EXPECT_TRUE(warnings.contains("cannot be saved"));
    // The edit stays marked for a later save.
    EXPECT_TRUE(data->performanceData()->quickCues.isChanged());
}

TEST_F(LibrarianTrackDataTest, RenderingNeverWritesIntoTheFileItReads)
{
    const QString path = fx.writeWav("USB1", "Music/a.wav");
    const QString other = fx.writeWav("USB1", "Music/source.wav");
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(path);
    const QByteArray before = [&] {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    QSignalSpy errors(trackData.get(), &ITrackData::renderingError);
    trackData->startRendering(trackData->audioReader(), 0, 1000);
    EXPECT_EQ(errors.count(), 1);
    EXPECT_FALSE(trackData->isRendering());
    trackData->startRendering(nullptr, 0, 1000);
    EXPECT_FALSE(trackData->isRendering());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();

    // From another file the rendering starts on its own thread and writes this track data's
    // file; the source stays as it was.
    const QByteArray sourceBefore = [&] {
        QFile f(other);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    QSignalSpy finished(trackData.get(), &ITrackData::renderingFinished);
    zul::refptr<ITrackData> source = factory->createTrackData(other);
    trackData->startRendering(source->audioReader(), 0, 1000);
    EXPECT_TRUE(trackData->isRendering());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(errors.count(), 1);
    EXPECT_TRUE(trackData->isRendered());
    trackData->stopRendering();
    qbtest::WavData rendered;
    ASSERT_TRUE(qbtest::WavFile::read(path, rendered));
    EXPECT_EQ(rendered.frames(), 1000);
    EXPECT_EQ(rendered.bitsPerSample, 24);
    QFile sourceFile(other);
    ASSERT_TRUE(sourceFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(sourceFile.readAll(), sourceBefore);
}
