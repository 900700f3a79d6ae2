// The whole road of a track of one drive in a playlist of another: the file is imported through
// the librarian's registered import routine (tags read as the import job reads them), listed in
// a playlist of a second drive (through a reference row there), found again through that
// playlist's collection, and loaded as a deck loads it: its library track data by path and an
// audio reader on the file.
#include "LibraryTrackFixture.h"

#include "didiro/readers/zulAudioFormatReader.h"
#include "didiro/readers/zulFileFormats.h"
#include "librarian/Database.h"
#include "librarian/DatabaseInterruptor.h"
#include "librarian/EDatabaseType.h"
#include "librarian/EErrorCode.h"
#include "librarian/List.h"
#include "librarian/Track.h"
#include "librarian/TrackCollection.h"
#include "library/AddTracksJob.h"
#include "network/files/zulFileFactory.h"

#include <gtest/gtest.h>

#include <vector>

using namespace librarytest;

TEST(PlaylistAcrossDrivesTest, ATrackOfOneDriveListedOnAnotherLoadsOnADeck)
{
    LibraryTrackFixture fx;
    const QString path = fx.writeWav("USB1", "Music/Crossing.wav", 1.5);
    ASSERT_TRUE(fx.mainDatabase(*fx.librarian, "USB1"));
    const auto usb2 = fx.mainDatabase(*fx.librarian, "USB2");
    ASSERT_TRUE(usb2);

    // Files reach the library through the import routine the controller registers.
    EXPECT_EQ(fx.librarian->addTracks({path.toStdString()}, librarian::MainDatabase,
                                      librarian::DatabaseInterruptor(), false),
              librarian::Librarian::kNoImportRoutine);
    AddTracksJob::registerImportRoutine(fx.librarian);
    ASSERT_EQ(fx.librarian->addTracks({path.toStdString()}, librarian::MainDatabase,
                                      librarian::DatabaseInterruptor(), false),
              librarian::Success);
    const std::shared_ptr<librarian::Track> imported =
        fx.librarian->getTrackByPath(path.toStdString());
    ASSERT_TRUE(imported);
    // A file without tags is titled by its name.
    EXPECT_EQ(imported->title.getValue(), "Crossing.wav");

    // A playlist of the second drive lists it.
    auto playlist = librarian::List::create();
    ASSERT_EQ(
        fx.librarian->getOrCreateList(librarian::Playlist, usb2, {"Tonight"}, false, -1, playlist),
        librarian::Success);
    ASSERT_EQ(playlist->addTracks({imported}, -1, true, true), librarian::Success);

    // Found again through the playlist.
    auto collection = playlist->getTrackCollection(librarian::DatabaseInterruptor());
    ASSERT_TRUE(collection);
    ASSERT_EQ(collection->size(), 1u);
    const std::shared_ptr<librarian::Track> listed = collection->getTrackAt(0);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->getDatabase(), usb2);
    EXPECT_TRUE(listed->isExternalTrack.getValue());
    const QString file = QString::fromStdString(listed->absolutePath());
    EXPECT_EQ(file, path);

    // Loaded as the deck's load worker loads it: track data and an audio reader.
    auto factory = fx.makeFactory(fx.librarian);
    zul::refptr<ITrackData> trackData = factory->createTrackData(file);
    ASSERT_TRUE(trackData);
    EXPECT_EQ(trackData->title(), QStringLiteral("Crossing.wav"));
    EXPECT_EQ(trackData->universalId(), imported->getUniversalId());
    std::unique_ptr<zulAudioFormatReader> reader =
        zulFileFormats::createReader(*fx.fileFactory, file);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->sampleRate(), 44100);
    EXPECT_GT(reader->lengthInFrames(), 44100);
    std::vector<float> samples(2 * 4410);
    EXPECT_EQ(reader->read(samples.data(), 44100, static_cast<uint32_t>(samples.size())),
              samples.size());
    float peak = 0.0f;
    for (float sample : samples)
        peak = std::max(peak, std::abs(sample));
    EXPECT_GT(peak, 0.1f);
}
