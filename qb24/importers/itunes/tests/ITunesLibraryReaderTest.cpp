// iTunes library property lists written by the fixture writer over WAV files in a temporary drive:
// track values and file URLs, duplicates, the playlists that are kept and their list paths, and
// files refused whole (a cut file among them, which must remove no track).
#include "importers/itunes/ITunesLibraryReader.h"

#include "importers/tests/fixtures/ITunesPlistWriter.h"
#include "importers/tests/fixtures/WavWriter.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

using qbfixtures::ITunesPlistWriter;
using qbfixtures::WavWriter;
using W = ITunesPlistWriter;

class ITunesXml : public ::testing::Test
{
protected:
    W::Dict track(int id, const QString& relative, bool create = true)
    {
        const QString path = drive.path() + QStringLiteral("/Music/") + relative;
        if (create) {
            EXPECT_TRUE(WavWriter::write(path, id % 2 ? 44100 : 48000));
        }
        return {{QStringLiteral("Track ID"), W::integer(id)},
                {QStringLiteral("Location"), W::string(W::location(path))}};
    }

    bool read(const W& plist, ITunesLibrary& library, QString& error)
    {
        EXPECT_TRUE(plist.write(xmlPath()));
        return ITunesLibraryReader::read(xmlPath(), ForeignPath({drive.path()}),
                                         {QStringLiteral(".wav"), QStringLiteral(".mp3")}, library,
                                         error);
    }

    QString xmlPath() const { return base.filePath(QStringLiteral("iTunes Library.xml")); }

    qbtest::TempDir base;
    qbtest::TempDir drive;
};

TEST_F(ITunesXml, TracksAndTheirValues)
{
    W plist;
    W::Dict first = track(1, QStringLiteral("My Cafe\u0301 #1.wav"));
    first += W::Dict{{QStringLiteral("Name"), W::string(QStringLiteral("Title"))},
                     {QStringLiteral("Artist"), W::string(QStringLiteral("Artist"))},
                     {QStringLiteral("Total Time"), W::integer(204999)},
                     {QStringLiteral("Year"), W::integer(1999)},
                     {QStringLiteral("Rating"), W::integer(100)},
                     {QStringLiteral("Date Added"),
                      {QStringLiteral("date"), QStringLiteral("2020-01-02T03:04:05Z"), {}}},
                     {QStringLiteral("Genre"), W::integer(5)}};
    plist.tracks.push_back(first);
    struct Case
    {
        W::Dict extra;
        std::optional<int> rating;
    };
    const Case cases[] = {
        {{{QStringLiteral("Rating"), W::integer(101)}}, std::nullopt},
        {{{QStringLiteral("Rating"), W::integer(-1)}}, std::nullopt},
        {{{QStringLiteral("Rating"), W::integer(80)},
          {QStringLiteral("Rating Computed"), W::flag(true)},
          {QStringLiteral("Rating"), W::integer(40)}},
         0},
        {{{QStringLiteral("Rating"), W::string(QStringLiteral("60"))}}, std::nullopt},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i)
        plist.tracks.push_back(track(10 + static_cast<int>(i), QStringLiteral("r%1.wav").arg(i)) +
                               cases[i].extra);
    plist.tracks.push_back(track(20, QStringLiteral("notes.txt")));
    plist.tracks.push_back(track(21, QStringLiteral("gone.wav"), false));
    plist.tracks.push_back(track(22, QStringLiteral("My Cafe\u0301 #1.wav"), false));

    ITunesLibrary library;
    QString error;
    qbtest::LogCapture log;
    ASSERT_TRUE(read(plist, library, error)) << error.toStdString();
    EXPECT_EQ(library.trackCount, 8);
    ASSERT_EQ(library.tracks.size(), 5u);
    const ITunesTrack& a = library.tracks[0];
    EXPECT_EQ(a.path, QFileInfo(drive.path()).canonicalFilePath() +
                          QStringLiteral("/Music/My Cafe\u0301 #1.wav"));
    EXPECT_EQ(a.key, a.path.normalized(QString::NormalizationForm_C));
    EXPECT_EQ(a.title, QStringLiteral("Title"));
    EXPECT_TRUE(a.genre.isEmpty()) << "a value of the wrong kind is skipped";
    EXPECT_EQ(a.lengthSeconds, 204);
    EXPECT_EQ(a.year, 1999);
    EXPECT_EQ(a.rating, 100);
    EXPECT_EQ(a.dateAdded,
              QDateTime(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC).toSecsSinceEpoch());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(library.tracks[i + 1].rating, cases[i].rating) << i;
    }
    EXPECT_EQ(
        log.count(QtWarningMsg, QStringLiteral("Rating provided by iTunes Library is unexpected")),
        2);
    EXPECT_EQ(library.trackKeys.value(22), a.key)
        << "a second track of a path stands for the first";
    EXPECT_FALSE(library.trackKeys.contains(20));
    EXPECT_FALSE(library.trackKeys.contains(21));
    EXPECT_EQ(library.refusedPaths.size(), 1);

    const std::pair<const char*, QString> locations[] = {
        {"file://localhost/Users/dj/My%20Music/a.mp3", QStringLiteral("/Users/dj/My Music/a.mp3")},
        {"file:///Users/dj/a.mp3", QStringLiteral("/Users/dj/a.mp3")},
        {"file://localhost/m/Cafe%CC%81.mp3", QStringLiteral("/m/Caf\u00e9.mp3")},
        {"not a url", QString()},
    };
    for (const auto& l : locations) {
        EXPECT_EQ(ITunesLibraryReader::locationPath(QLatin1String(l.first)), l.second) << l.first;
    }
}

TEST_F(ITunesXml, PlaylistsThatAreKept)
{
    W plist;
    plist.tracks = {track(1, QStringLiteral("a.wav")), track(2, QStringLiteral("b.mp3")),
                    track(3, QStringLiteral("gone.wav"), false)};
    const auto playlist = [](const QString& name, const QString& id, const QString& parent,
                             W::Dict extra, std::vector<int> items) {
        W::Dict dict{{QStringLiteral("Name"), W::string(name)},
                     {QStringLiteral("Playlist Persistent ID"), W::string(id)}};
        if (!parent.isEmpty())
            dict.append({QStringLiteral("Parent Persistent ID"), W::string(parent)});
        dict += extra;
        dict.append({QStringLiteral("Playlist Items"), W::items(items)});
        return dict;
    };
    plist.playlists = {
        playlist(QStringLiteral("Library"), QStringLiteral("L"), QString(),
                 {{QStringLiteral("Visible"), W::flag(false)}}, {1, 2}),
        playlist(QStringLiteral("Music"), QStringLiteral("M"), QString(),
                 {{QStringLiteral("Distinguished Kind"), W::integer(4)}}, {1}),
        playlist(QStringLiteral("Podcasts"), QStringLiteral("P"), QString(),
                 {{QStringLiteral("Distinguished Kind"), W::integer(2)}}, {1}),
        playlist(QStringLiteral("Sets"), QStringLiteral("F"), QString(),
                 {{QStringLiteral("Folder"), W::flag(true)}}, {1, 2}),
        playlist(QStringLiteral("Warm; Up"), QStringLiteral("W"), QStringLiteral("F"), {},
                 {2, 3, 2, 1}),
        playlist(QStringLiteral("Empty"), QStringLiteral("E"), QStringLiteral("F"),
                 {{QStringLiteral("Folder"), W::flag(true)}}, {3}),
        playlist(QStringLiteral("Orphan"), QStringLiteral("O"), QStringLiteral("E"), {}, {1}),
    };
    ITunesLibrary library;
    QString error;
    ASSERT_TRUE(read(plist, library, error)) << error.toStdString();
    EXPECT_EQ(library.playlistCount, 7);
    std::vector<QStringList> paths;
    for (const ITunesPlaylist& p : library.playlists)
        paths.push_back(p.path);
    EXPECT_EQ(paths, (std::vector<QStringList>{{QStringLiteral("Music")},
                                               {QStringLiteral("Sets")},
                                               {QStringLiteral("Sets"), QStringLiteral("Warm; Up")},
                                               {QStringLiteral("Orphan")}}));
    EXPECT_TRUE(library.playlists[1].folder);
    EXPECT_EQ(library.playlists[2].trackIds, (std::vector<int>{2, 2, 1}));
}

// Files refused whole: one error naming the file and the reason; the library is untouched, so
// a cut file removes no track.
TEST_F(ITunesXml, RefusedFilesLeaveTheLibraryAlone)
{
    W good;
    good.tracks = {track(1, QStringLiteral("a.wav"))};
    const QByteArray valid = good.toXml();
    W notDict = good;
    notDict.tracksKind = QStringLiteral("array");
    QByteArray entities = valid;
    entities.replace("<plist", "<!DOCTYPE plist [<!ENTITY e \"eeee\">]>\n<plist");
    const std::pair<QByteArray, const char*> cases[] = {
        {QByteArray(), "file does not exist"},
        {valid.left(valid.size() * 2 / 3), "not well-formed"},
        {entities, "declares entities"},
        {notDict.toXml(), "\"Tracks\" is not a dict"},
        {QByteArray("<?xml version=\"1.0\"?><NML VERSION=\"19\"/>"), "root element is not plist"},
        {QByteArray("<?xml version=\"1.0\"?><plist><dict/></plist>"), "no \"Tracks\""},
    };
    for (const auto& c : cases) {
        QFile::remove(xmlPath());
        if (!c.first.isEmpty()) {
            ASSERT_TRUE(base.writeFile(QStringLiteral("iTunes Library.xml"), c.first));
        }
        ITunesLibrary library;
        library.trackCount = -1;
        QString error;
        qbtest::LogCapture log;
        EXPECT_FALSE(ITunesLibraryReader::read(xmlPath(), ForeignPath({drive.path()}),
                                               {QStringLiteral(".wav")}, library, error))
            << c.second;
        EXPECT_TRUE(error.startsWith(xmlPath() + QStringLiteral(": "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.second))) << error.toStdString();
        EXPECT_EQ(library.trackCount, -1);
        EXPECT_EQ(log.count(QtWarningMsg, xmlPath()), 1);
    }
}

} // namespace
