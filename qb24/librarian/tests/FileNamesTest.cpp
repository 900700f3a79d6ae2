// File names and paths: the private-use substitution both ways, drive and network roots, URLs,
// the supported-type pattern, the file collection over real folders and the CRC-32 of files.
#include "librarian/FileCrc32.h"
#include "librarian/FilePaths.h"
#include "librarian/PrivateUseCharacters.h"
#include "testsupport/TempDir.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace librarian;

// Readable failure messages.
static void PrintTo(const QString& text, std::ostream* stream)
{
    *stream << '"' << text.toStdString() << '"';
}

namespace {

// The UTF-8 private-use sequence of code byte xx.
std::string pu(unsigned char code)
{
    return std::string("\xEF\x80") + static_cast<char>(code);
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

TEST(FileNamesTest, EncodeAndNormalizeWorkedPaths)
{
    const struct
    {
        std::string plain;
        std::string encoded;
    } cases[] = {
        {"Music/Rock:Pop/Live?.mp3", "Music/Rock" + pu(0xA2) + "Pop/Live" + pu(0xA5) + ".mp3"},
        {"/net:/host/a:b/c.", "/net:/host/a" + pu(0xA2) + "b/c" + pu(0xA9)},
        {"C:/Music/Track.", "C:/Music/Track" + pu(0xA9)},
        {"/a/./b/", "/a/./b/"},
        {"/a/../b c /", "/a/../b c" + pu(0xA8) + "/"},
        {"Song .mp3", "Song .mp3"},
        {"x/y:", "x/y" + pu(0xA2)}, // only the first element is a prefix
        {"\"*<>\\|", pu(0xA0) + pu(0xA1) + pu(0xA3) + pu(0xA4) + pu(0xA6) + pu(0xA7)},
        {"tab\there", "tab" + pu(0x89) + "here"},
        {"a//b", "a//b"},
        {"/", "/"},
        {"", ""},
        {"Caf\xC3\xA9.mp3", "Caf\xC3\xA9.mp3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encodePrivateUseCharacters(c.plain), c.encoded) << c.plain;
        EXPECT_EQ(normalizePrivateUseCharacters(c.encoded), c.plain) << c.plain;
    }
}

TEST(FileNamesTest, EveryMappedCharacterRoundTrips)
{
    std::string all;
    for (int c = 1; c < 128; ++c)
        all.push_back(static_cast<char>(c));
    all.erase(all.find('/'), 1);
    const std::string encoded = encodePrivateUseCharacters("x" + all);
    int replaced = 0;
    for (std::size_t i = 0; i + 2 < encoded.size(); ++i) {
        if (encoded.compare(i, 2, "\xEF\x80") == 0)
            ++replaced;
    }
    EXPECT_EQ(replaced, 39) << "31 control characters and 8 others";
    EXPECT_EQ(normalizePrivateUseCharacters(encoded), "x" + all);
}

TEST(FileNamesTest, NormalizeLeavesWhatIsNotInTheMap)
{
    const struct
    {
        std::string given;
        std::string expected;
    } cases[] = {
        {"a" + pu(0xA2) + "b", "a:b"},    {"name" + pu(0xA8), "name "},
        {pu(0xA9) + "x", ".x"}, // the trailing forms are restored wherever they stand
        {"a" + pu(0xB0), "a" + pu(0xB0)}, {"a" + pu(0xAA), "a" + pu(0xAA)},
        {"a\xEF\x80", "a\xEF\x80"},       {"\xEF", "\xEF"},
        {"\xEF\xEF\x80\xA2", "\xEF:"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalizePrivateUseCharacters(c.given), c.expected);
    EXPECT_EQ(normalizePrivateUseCharacters(QString::fromUtf8("R\xEF\x80\xA2P")),
              QStringLiteral("R:P"));
}

TEST(FileNamesTest, RootsAndUrls)
{
    const struct
    {
        const char* path;
        const char* root;
    } roots[] = {
        {"/media/USB1/Music/a.mp3", "/media/USB1"},
        {"/media/USB1", "/media/USB1"},
        {"/net:/host/share/x", "/net:/host/share"},
        {"/net:/host", ""},
        {"/tmp/x", "/"},
        {"net://host/share/x", "net://host"},
    };
    for (const auto& r : roots)
        EXPECT_EQ(deviceRootPathForPath(QString::fromLatin1(r.path)), QString::fromLatin1(r.root))
            << r.path;

    const struct
    {
        const char* path;
        const char* root;
    } network[] = {
        {"net://host/share/a/b", "net://host/share"},
        {"net://host/share", "net://host/share"},
        {"net://host", "net://host"},
        {"net://host/share/", "net://host/share"},
        {"net://host/share/../../x", "net://host/share"},
        {"/media/USB1/a", "/media/USB1/a"},
    };
    for (const auto& n : network)
        EXPECT_EQ(networkRootOfPath(n.path), n.root) << n.path;

    EXPECT_EQ(urlToPath(QUrl::fromLocalFile(QStringLiteral("/media/a b.mp3"))),
              QStringLiteral("/media/a b.mp3"));
    EXPECT_EQ(urlToPath(QUrl(QStringLiteral("net://host/share/x"))),
              QStringLiteral("net://host/share/x"));
    EXPECT_EQ(urlToPath(QUrl(QStringLiteral("Music/a%20b.mp3"))), QStringLiteral("Music/a b.mp3"));

    EXPECT_EQ(toStdStringVector({QStringLiteral("a"), QString::fromUtf8("\xC3\xA9")}),
              (std::vector<std::string>{"a", "\xC3\xA9"}));
}

TEST(FileNamesTest, SupportedTypesPattern)
{
    const QRegExp any = supportedFileTypesRegExp({});
    EXPECT_TRUE(any.exactMatch(QStringLiteral("whatever.txt")));
    const QRegExp audio = supportedFileTypesRegExp(
        {QStringLiteral(".mp3"), QStringLiteral(".flac"), QStringLiteral(".m+a")});
    const struct
    {
        const char* name;
        bool matches;
    } cases[] = {
        {"a.mp3", true}, {"A.MP3", true},  {"b.Flac", true},
        {"", true},      {"a.mp4", false}, {"amp3", false}, // the full stop is taken literally
        {"x.m+a", true}, {"x.mma", false}, // so is every other character of a suffix
    };
    for (const auto& c : cases)
        EXPECT_EQ(QRegExp(audio).exactMatch(QString::fromLatin1(c.name)), c.matches) << c.name;
}

TEST(FileNamesTest, CollectFilesFromRealFolders)
{
    qbtest::TempDir dir;
    ASSERT_TRUE(dir.writeFile(QStringLiteral("a.mp3"), "1"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("b.txt"), "2"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("sub/c.MP3"), "3"));
    ASSERT_TRUE(dir.writeFile(QStringLiteral("sub/deeper/d.mp3"), "4"));
    // A link back up would make a naive walk endless.
    ASSERT_EQ(::symlink(dir.path().toLocal8Bit().constData(),
                        dir.filePath(QStringLiteral("sub/loop")).toLocal8Bit().constData()),
              0);
    const QRegExp pattern = supportedFileTypesRegExp({QStringLiteral(".mp3")});

    EXPECT_EQ(sorted(collectFilesInDirectory(QDir(dir.path()), pattern, false, nullptr)),
              QStringList{dir.filePath(QStringLiteral("a.mp3"))});
    EXPECT_EQ(
        sorted(collectFilesInDirectory(QDir(dir.path()), pattern, true, nullptr)),
        sorted({dir.filePath(QStringLiteral("a.mp3")), dir.filePath(QStringLiteral("sub/c.MP3")),
                dir.filePath(QStringLiteral("sub/deeper/d.mp3"))}));
    EXPECT_TRUE(
        collectFilesInDirectory(QDir(dir.path()), pattern, true, [] { return true; }).isEmpty());
    int asked = 0;
    const QStringList partial =
        collectFilesInDirectory(QDir(dir.path()), pattern, true, [&asked] { return ++asked > 2; });
    EXPECT_LT(partial.size(), 3);

    const QList<QUrl> urls = {QUrl::fromLocalFile(dir.filePath(QStringLiteral("sub"))),
                              QUrl::fromLocalFile(dir.filePath(QStringLiteral("b.txt"))),
                              QUrl::fromLocalFile(dir.filePath(QStringLiteral("a.mp3"))), QUrl()};
    // From "sub" the link leads to the top folder once (and from there not back into "sub").
    EXPECT_EQ(sorted(collectFilesFromUrls(urls, pattern, true, nullptr)),
              sorted({dir.filePath(QStringLiteral("sub/c.MP3")),
                      dir.filePath(QStringLiteral("sub/deeper/d.mp3")),
                      dir.filePath(QStringLiteral("sub/loop/a.mp3")),
                      dir.filePath(QStringLiteral("a.mp3"))}));
    EXPECT_EQ(collectFilesFromUrls(urls, pattern, false, nullptr),
              QStringList{dir.filePath(QStringLiteral("a.mp3"))});
    EXPECT_TRUE(collectFilesFromUrls(urls, pattern, true, [] { return true; }).isEmpty());

    const QFileInfo viaLink(dir.filePath(QStringLiteral("sub/loop/a.mp3")));
    const QFileInfo direct(dir.filePath(QStringLiteral("a.mp3")));
    EXPECT_FALSE(fileInfoPathLess(viaLink, direct));
    EXPECT_FALSE(fileInfoPathLess(direct, viaLink)) << "the same file through a link";
    EXPECT_TRUE(fileInfoPathLess(direct, QFileInfo(dir.filePath(QStringLiteral("b.txt")))));
}

TEST(FileNamesTest, Crc32OfDevicesAndFiles)
{
    QByteArray check("123456789");
    QBuffer buffer(&check);
    const Crc32Result result = fileCrc32(buffer);
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.crc, 0xCBF43926u);
    EXPECT_FALSE(buffer.isOpen());

    QByteArray empty;
    QBuffer nothing(&empty);
    EXPECT_EQ(fileCrc32(nothing).crc, 0u);

    qbtest::TempDir dir;
    QByteArray large(200000, '\0');
    for (int i = 0; i < large.size(); ++i)
        large[i] = static_cast<char>(i * 7);
    ASSERT_TRUE(dir.writeFile(QStringLiteral("large.bin"), large));
    QFile file(dir.filePath(QStringLiteral("large.bin")));
    QBuffer same(&large);
    const Crc32Result fromFile = fileCrc32(file);
    EXPECT_TRUE(fromFile.valid);
    EXPECT_EQ(fromFile.crc, fileCrc32(same).crc) << "blocks of 64 KiB give the crc of the whole";

    QFile missing(dir.filePath(QStringLiteral("missing.bin")));
    EXPECT_FALSE(fileCrc32(missing).valid);
}
