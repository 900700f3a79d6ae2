#include "TableFixture.h"

#include "librarian/Database.h"
#include "librarian/EErrorCode.h"
#include "librarian/LibrarySchema.h"

#include <gtest/gtest.h>

#include <random>

namespace tabletest {

using namespace librarian;

void expectSameValues(const Track& expected, const Track& actual)
{
    const auto left = expected.getColumns();
    const auto right = actual.getColumns();
    ASSERT_EQ(left.size(), right.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        EXPECT_EQ(left[i]->getVariant(), right[i]->getVariant())
            << "column " << i << " " << left[i]->columnName();
}

std::vector<std::shared_ptr<Track>> seedTracks(int count, unsigned seed, int first)
{
    static const char* const kWords[] = {"Blue",  "Night", "Echo", "Drift", "Pulse",
                                         "Amber", "Zero",  "Tide", "Glass", "Rain"};
    std::mt19937 random(seed);
    auto pick = [&random](int below) {
        return static_cast<int>(random() % static_cast<unsigned>(below));
    };
    std::vector<std::shared_ptr<Track>> tracks;
    for (int i = 0; i < count; ++i) {
        const int number = first + i;
        auto track = Track::create();
        const std::string artist = std::string(kWords[pick(10)]) + " " + kWords[pick(10)];
        track->path.setValue("Music/" + artist + "/" + std::to_string(number) + " " +
                             kWords[pick(10)] + ".mp3");
        track->filename.setValue(std::to_string(number) + ".mp3");
        track->title.setValue(std::string(kWords[pick(10)]) + " " + std::to_string(number));
        track->artist.setValue(artist);
        if (pick(3))
            track->album.setValue(std::string(kWords[pick(10)]) + " Album");
        track->genre.setValue(pick(2) ? "House" : "Techno");
        track->bpm.setValue(90 + pick(60));
        if (pick(2))
            track->bpmAnalyzed.setValue(90.0 + pick(6000) / 100.0);
        track->year.setValue(1980 + pick(45));
        track->setLength(30 + pick(600));
        track->bitrate.setValue(pick(2) ? 320 : 192);
        track->fileBytes.setValue(1000000LL + pick(9000000));
        track->key.setValue(pick(25) - 1);
        track->rating.setValue(pick(6) * 20);
        track->dateAdded.setValue(1600000000LL + pick(100000000));
        if (pick(2))
            track->dateCreated.setValue(1500000000LL + pick(100000000));
        track->played.setValue(pick(2) == 1);
        track->analyzed.setValue(pick(2) == 1);
        track->playedIndicator.setValue(static_cast<long long>(pick(5)));
        if (pick(4) == 0)
            track->uri.setValue("https://example.invalid/" + std::to_string(number));
        const int picture = pick(3);
        track->setAlbumArt(
            std::vector<unsigned char>(16 + picture, static_cast<unsigned char>(picture)),
            "picture-" + std::to_string(picture));
        tracks.push_back(track);
    }
    return tracks;
}

std::vector<std::shared_ptr<List>> seedLists(int count, unsigned seed, int first)
{
    std::mt19937 random(seed);
    std::vector<std::shared_ptr<List>> lists;
    for (int i = 0; i < count; ++i) {
        auto list = List::create();
        list->type.setValue(1 + static_cast<int>(random() % 4));
        list->title.setValue("List " + std::to_string(first + i));
        list->isFolder.setValue(random() % 3 == 0);
        lists.push_back(list);
    }
    return lists;
}

TableFixture::TableFixture(const std::string& folder) : folder(folder)
{
    fixture.librarian->setSchemaCreator(&createLibrarySchema);
    database = fixture.makeDatabase(folder);
}

std::shared_ptr<DatabaseConnectionInterface> TableFixture::meta()
{
    return database->getMetaDataConnection();
}

std::string TableFixture::metaPath() const
{
    return fixture.path(folder + "/m.db");
}

QString TableFixture::integrity() const
{
    return libtest::shellIntegrity(metaPath());
}

long long TableFixture::shellNumber(const std::string& sql) const
{
    QString output;
    libtest::runShell(QString::fromStdString(metaPath()), QString::fromStdString(sql), &output);
    bool ok = false;
    const long long value = output.toLongLong(&ok);
    return ok ? value : -1;
}

std::vector<std::string> TableFixture::column(const std::string& sql)
{
    auto connection = meta();
    return libtest::column(*connection, sql);
}

int TableFixture::insertAll(const std::vector<std::shared_ptr<Track>>& tracks)
{
    auto connection = meta();
    for (const auto& track : tracks) {
        const int rc = track->insert(*connection);
        if (rc != Success)
            return rc;
    }
    return Success;
}

} // namespace tabletest
